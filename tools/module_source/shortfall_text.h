// The one-line warning for a module file cut short, as the tools show it.
#pragma once

#include <string>

#include "module/song.h"

// "the file ends at byte 1,000 of 1,030,241: 12 of 38 samples have no data", and what else
// is missing; empty for a whole file.
std::string shortfall_text(const Song* song);
// A count with its thousands grouped by commas: 1030241 as "1,030,241".
std::string grouped(int64_t count);
