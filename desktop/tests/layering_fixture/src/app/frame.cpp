// A file of the window that includes as it should: its own folder's headers, those below it, and
// those of the other components.
#include "app/state.hpp"
#include "qo/text/json.hpp"
#include "search.hpp"

#include <vector>
