// Unpacks the streams of a packed program's payload into its image.
#pragma once

#include <cstdint>

#include "platform/win32/stub/packed_image.h"

// Writes every stream of `payload` to `image` + its pieces' RVAs (`image` is where RVA 0 lies).
// Returns the header, whose entry, imports and protections the caller then applies.
const PackedImageHeader* unpack_image(const uint8_t* payload, uint8_t* image);
