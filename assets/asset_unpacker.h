// Unpacks an asset that tools/assetpack stored packed.
#pragma once

#include <cstdint>

#include "assets/asset_model.h"

// Decodes `size` bytes into `out` from the `packed_size` bytes at `packed`, which the packer
// coded with a model of the same shape. Reads past the packed bytes count as 0.
void unpack_asset(const uint8_t* packed, int32_t packed_size, const ModelShape& shape, uint8_t* out,
                  int32_t size);
