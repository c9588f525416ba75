#pragma once
// A complex number as a pair of doubles: the runtime's complex kind and the formula evaluator's
// values share it.

namespace qo {

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

} // namespace qo
