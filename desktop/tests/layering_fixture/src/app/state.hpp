#pragma once
// A header of the window that names a header below it relative to its own folder.
#include "../search.hpp"
