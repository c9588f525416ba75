#pragma once
// The native dispatcher: the one entry through which the engine runs any procedure of the field,
// by its key, with the coerced arguments.
#include "act/runner.hpp"
#include "qo/model/coerce.hpp"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace act {

// Every key of the field is 12 to 42 bytes long; anything else is refused before a comparison.
inline constexpr std::size_t kMinKeyLength = 12;
inline constexpr std::size_t kMaxKeyLength = 42;

// The procedures grouped by key length, so that a lookup compares only the few keys of its
// length, byte for byte.
class KeyTable {
  public:
    explicit KeyTable(std::span<const std::span<const Procedure>> groups);
    const Procedure* find(std::string_view key) const;

    // Every procedure, in the order the groups gave them.
    const std::vector<const Procedure*>& all() const { return all_; }

  private:
    std::array<std::vector<const Procedure*>, kMaxKeyLength + 1> by_length_;
    std::vector<const Procedure*> all_;
};

// The field's table: every procedure whose body is built.
const KeyTable& field_procedures();

// Finds the key, converts its inputs in package order, runs the body and hands its outcome to
// the runner. An unknown key or a missing input is no answer.
NativeResult dispatch(const KeyTable& table, std::string_view key, const qo::ArgMap& args);

// The field's native dispatcher, the one the shared model holds.
NativeResult dispatch_native(std::string_view key, const qo::ArgMap& args);

} // namespace act
