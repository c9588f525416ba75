// A file below the window that reaches up into it.
#include "app/state.hpp"
#include "search.hpp"
