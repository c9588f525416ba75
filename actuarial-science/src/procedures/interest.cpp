// Interest theory: compound interest, annuities certain, the annuity yield, loans and cash flows.
#include "procedures/topics.hpp"

namespace act {

// The bodies of this topic have not been written yet; their keys answer nothing until they are.
std::span<const Procedure> interest_procedures() { return {}; }

} // namespace act
