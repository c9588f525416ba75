#pragma once
// A panic is a defect of the program, not a failure of the user's question: it is thrown as
// `Panic` and caught only at the documented boundaries (worker threads, the self-test's guard).
#include <stdexcept>
#include <string>

namespace qo {

class Panic : public std::runtime_error {
  public:
    explicit Panic(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] inline void panic(const std::string& message) { throw Panic(message); }

} // namespace qo
