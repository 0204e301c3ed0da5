// Prints the software device's live objects by kind, so that a failed comparison says which
// kind was left over.
#pragma once

#include <ostream>

#include "platform/soft/soft_graphics.h"

inline void PrintTo(const SoftLiveObjects& live, std::ostream* out)
{
    *out << "{direct3d " << live.direct3d << ", devices " << live.devices << ", surfaces "
         << live.surfaces << ", textures " << live.textures << ", vertex buffers "
         << live.vertex_buffers << ", device contexts " << live.device_contexts << "}";
}
