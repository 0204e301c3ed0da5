// The packing side of assets/asset_unpacker: codes an asset with the shared context model.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/asset_model.h"

std::vector<uint8_t> pack_asset(const std::vector<uint8_t>& raw, const ModelShape& shape);
