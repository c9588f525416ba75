// Builders whose answers this build does not draw yet: each gives no figure, so the chain keeps
// its order and its budget when they are filled in.
#include "builders.hpp"

namespace qo::figures {

std::optional<FigureParts> truth_table_figure(RerunBudget&, const PlanContext&) { return std::nullopt; }

} // namespace qo::figures
