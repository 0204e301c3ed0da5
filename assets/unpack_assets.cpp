#include <cstring>

#include "assets/asset_unpacker.h"
#include "assets/packed_assets.h"

void unpack_packed_asset(const PackedAsset& asset)
{
    if (asset.stored) {
        std::memcpy(asset.unpacked, asset.packed, size_t(asset.size));
        return;
    }
    const ModelShape shape =
        asset.row_length == 0 ? stream_shape() : bitmap_shape(asset.row_length);
    unpack_asset(asset.packed, asset.packed_size, shape, asset.unpacked, asset.size);
}

void unpack_assets()
{
    for (int32_t i = 0; i < packed_asset_count; ++i) unpack_packed_asset(*packed_assets[i]);
}
