#include "qo/text/rational.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qo {

namespace {

// The double nearest to (mag + s) · 2^exp2, ties to even, where mag > 0 and 0 <= s < 1 is
// non-zero exactly when `sticky` is set.
double nearest_double(const mpz_class& mag, long exp2, bool sticky) {
    std::size_t bits = mpz_sizeinbase(mag.get_mpz_t(), 2);
    std::uint64_t top;
    long e = exp2;
    if (bits > 64) {
        mp_bitcnt_t shift = bits - 64;
        mpz_class t;
        mpz_fdiv_q_2exp(t.get_mpz_t(), mag.get_mpz_t(), shift);
        top = mpz_get_ui(t.get_mpz_t());
        sticky = sticky || mpz_scan1(mag.get_mpz_t(), 0) < shift;
        e += static_cast<long>(shift);
    } else {
        top = mpz_get_ui(mag.get_mpz_t());
        top <<= 64 - bits;
        e -= static_cast<long>(64 - bits);
    }
    // Now the value is (top + s) · 2^e with bit 63 of top set.
    if (e + 63 > 1023) return std::numeric_limits<double>::infinity();
    long p = std::max<long>(11, -1074 - e); // number of low bits of top that are dropped
    if (p > 64) return 0.0;
    std::uint64_t kept, half, rest;
    if (p == 64) {
        kept = 0;
        half = top >> 63;
        rest = top & ~(std::uint64_t{1} << 63);
    } else {
        kept = top >> p;
        half = (top >> (p - 1)) & 1;
        rest = top & ((std::uint64_t{1} << (p - 1)) - 1);
    }
    if (half && (rest != 0 || sticky || (kept & 1))) ++kept;
    return std::ldexp(static_cast<double>(kept), static_cast<int>(e + p));
}

} // namespace

double bigint_to_double(const mpz_class& x) {
    int s = sgn(x);
    if (s == 0) return 0.0;
    mpz_class mag = abs(x);
    double d = nearest_double(mag, 0, false);
    return s < 0 ? -d : d;
}

double rational_to_double(const mpq_class& q) {
    int s = sgn(q);
    if (s == 0) return 0.0;
    mpz_class n = abs(q.get_num());
    const mpz_class& d = q.get_den();
    long bn = static_cast<long>(mpz_sizeinbase(n.get_mpz_t(), 2));
    long bd = static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2));
    // Scale so that the integer quotient has more than 64 bits; the remainder is the sticky bit.
    long shift = 66 - (bn - bd);
    mpz_class num = n, den = d;
    if (shift >= 0)
        mpz_mul_2exp(num.get_mpz_t(), num.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    else
        mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
    mpz_class quot, rem;
    mpz_fdiv_qr(quot.get_mpz_t(), rem.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
    double r = nearest_double(quot, -shift, sgn(rem) != 0);
    return s < 0 ? -r : r;
}

} // namespace qo
