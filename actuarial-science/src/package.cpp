/*
 * Supplies the embedded package text that shared_model parses on first use.
 */
#include "act/package.hpp"

#include "qo/support/embed.hpp"

QO_EMBEDDED_DECLARE(act_package);

namespace act {

std::string_view package_text() { return QO_EMBEDDED_VIEW(act_package); }

} // namespace act
