// The tune's instruments: every sample is synthesised here, deterministically.
#pragma once

#include <vector>

#include "tools/xm_writer/xm_writer.h"

constexpr int TUNE_INSTRUMENT_SLOTS = 31;

// All slots, the first ones with their samples, the rest empty with a message in their names.
std::vector<XmInstrument> make_tune_instruments();
