#pragma once
// Error propagation for std::expected: TRY(expr) yields the value of a result, or returns its
// error from the enclosing function, in place of a hand-written `if (!r) return r;` ladder.
#include <expected>
#include <utility>

namespace qo::detail {
template <class T, class E> T take_value(std::expected<T, E>&& r) { return std::move(*r); }
template <class E> void take_value(std::expected<void, E>&&) {}
} // namespace qo::detail

// Evaluates a result; on error returns the error from the enclosing function (whose result type
// must accept it), else yields the value (nothing for a result of void).
#define TRY(expr)                                                                                                      \
    ({                                                                                                                 \
        auto&& qo_try_result_ = (expr);                                                                                \
        if (!qo_try_result_) return std::unexpected(std::move(qo_try_result_.error()));                                \
        ::qo::detail::take_value(std::move(qo_try_result_));                                                           \
    })
