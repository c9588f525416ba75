#pragma once
// The double nearest an exact integer or rational, ties to even, ±infinity beyond the range: GMP's
// own conversions truncate.
#include <gmpxx.h>

namespace qo {

double bigint_to_double(const mpz_class& x);
double rational_to_double(const mpq_class& q);

} // namespace qo
