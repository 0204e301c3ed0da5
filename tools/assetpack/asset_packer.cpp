/*
 * Codes bytes bit by bit, highest bit first, by narrowing a 32-bit interval according to the
 * model's predictions. An unpacker has to repeat the same model calls in the same order. The
 * output holds neither the raw size nor the shape, so both must reach it another way.
 */
#include "tools/assetpack/asset_packer.h"

#include <cstddef>

std::vector<uint8_t> pack_asset(const std::vector<uint8_t>& raw, const ModelShape& shape)
{
    std::vector<uint8_t> packed;
    uint32_t low = 0, high = 0xFFFFFFFFu;
    AssetModel* model = new_model(shape);
    for (int32_t position = 0; position < static_cast<int32_t>(raw.size()); ++position) {
        start_byte(model, raw.data(), position);
        for (int b = 7; b >= 0; --b) {
            const int32_t bit = (raw[static_cast<std::size_t>(position)] >> b) & 1;
            // Predict before learning: the unpacker does not know the bit yet at this point.
            const uint32_t middle = split_interval(low, high, predict_bit(model));
            if (bit) {
                high = middle;
            } else {
                low = middle + 1;
            }
            learn_bit(model, bit);
            while (top_byte_settled(low, high)) {
                // Both ends share this byte, so later bits cannot change it.
                packed.push_back(static_cast<uint8_t>(high >> 24));
                low <<= 8;
                high = (high << 8) | 0xFF;
            }
        }
    }
    free_model(model);
    // The whole of `low` lies inside the final interval; the unpacker reads it back exactly.
    for (int shift = 24; shift >= 0; shift -= 8)
        packed.push_back(static_cast<uint8_t>(low >> shift));
    return packed;
}
