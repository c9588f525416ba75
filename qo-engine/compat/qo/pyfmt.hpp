#pragma once
// The spelling before the headers were grouped by layer, kept while older branches land.
#include "qo/runtime/format.hpp"
