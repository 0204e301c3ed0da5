// The packer and the unpacker agree: every asset that the Windows program stores packed comes
// out of unpack_assets as exactly the embedded bytes, and data of other kinds survives the round
// trip through both shapes of the model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/asset_unpacker.h"
#include "assets/assets.h"
#include "assets/packed_assets.h"
#include "tools/assetpack/asset_packer.h"

namespace {

struct EmbeddedAsset {
    // The key by which the asset is found among packed_assets.
    const char* name;
    const uint8_t* bytes;
    int32_t size;
};

std::vector<uint8_t> round_trip(const std::vector<uint8_t>& raw, const ModelShape& shape)
{
    const std::vector<uint8_t> packed = pack_asset(raw, shape);
    // Prefilled with a value other than 0, so that bytes the unpacker fails to write show up even
    // in the all-zero case.
    std::vector<uint8_t> unpacked(raw.size(), 0xAA);
    // The output size is passed in from the raw data.
    unpack_asset(packed.data(), static_cast<int32_t>(packed.size()), shape, unpacked.data(),
                 static_cast<int32_t>(unpacked.size()));
    return unpacked;
}

}  // namespace

TEST(PackedAssets, UnpackToTheEmbeddedBytes)
{
    const EmbeddedAsset embedded[] = {
        {"intro_picture", intro_picture, int32_t(sizeof(intro_picture))},
        {"scroll_font", scroll_font, int32_t(sizeof(scroll_font))},
        {"intro_module", intro_module, intro_module_size},
    };
    // Must run before the comparison, which reads the unpacked buffers.
    unpack_assets();
    // An asset packed but not listed above makes the counts differ.
    ASSERT_EQ(int32_t(std::size(embedded)), packed_asset_count);
    for (const EmbeddedAsset& asset : embedded) {
        SCOPED_TRACE(asset.name);
        const PackedAsset* packed = nullptr;
        for (int32_t i = 0; i < packed_asset_count; ++i) {
            if (std::strcmp(packed_assets[i]->name, asset.name) == 0) packed = packed_assets[i];
        }
        // Fatal, like the size check after it, because memcmp relies on both.
        ASSERT_NE(nullptr, packed);
        ASSERT_EQ(asset.size, packed->size);
        EXPECT_EQ(0, std::memcmp(asset.bytes, packed->unpacked, size_t(asset.size)));
        // Matching bytes are not enough: the packed form must also take less than half the space.
        EXPECT_LT(packed->packed_size, asset.size / 2);
    }
}

TEST(PackedAssets, RoundTripOfOtherData)
{
    std::vector<uint8_t> noise(5000);
    // A fixed seed gives the same noise on each run.
    uint32_t state = 12345;
    for (uint8_t& byte : noise) {
        state = state * 1103515245u + 12345u;
        // Takes bits 23 to 30, since the low bits of such a generator repeat after short cycles.
        byte = static_cast<uint8_t>(state >> 23);
    }
    std::vector<uint8_t> stripes(3000);
    // Bytes 0 to 6 are 255, bytes 7 to 20 follow i % 5, and 21 starts the next run of 255.
    for (size_t i = 0; i < stripes.size(); ++i)
        stripes[i] = uint8_t((i / 7) % 3 == 0 ? 255 : i % 5);
    const struct {
        const char* name;
        std::vector<uint8_t> raw;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x80}},
        {"all zero", std::vector<uint8_t>(4096, 0)},
        {"all ones", std::vector<uint8_t>(777, 0xFF)},
        {"noise", noise},
        {"stripes", stripes},
    };
    const struct {
        const char* name;
        ModelShape shape;
    } shapes[] = {
        {"stream", stream_shape()},
        {"bitmap of 2", bitmap_shape(2)},  // neighbours reach before the start
        {"bitmap of 640", bitmap_shape(640)},
    };
    // Six kinds of data under three shapes make 18 round trips, each named by the trace if it
    // fails.
    for (const auto& shape : shapes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ", " + c.name);
            EXPECT_EQ(c.raw, round_trip(c.raw, shape.shape));
        }
    }
}
