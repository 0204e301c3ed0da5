// How xmrender words a module that does not load: rendering gives the system's reason for a
// file that does not open, --info says only that it cannot open it.
#pragma once

#include "tools/module_source/module_source.h"

inline constexpr ModuleMessages RENDER_MESSAGES = {"xmrender", nullptr, "not an Extended Module",
                                                   "damaged or unsupported Extended Module",
                                                   "the embedded tune does not load"};
inline constexpr ModuleMessages INFO_MESSAGES = {"xmrender", "cannot open",
                                                 "not an Extended Module",
                                                 "damaged or unsupported Extended Module", nullptr};
