#pragma once
// The field's model package, embedded at build time.
#include <string_view>

namespace act {

// The model package document (one line of JSON), valid for the life of the process.
std::string_view package_text();

} // namespace act
