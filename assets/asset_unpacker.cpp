#include "assets/asset_unpacker.h"

void unpack_asset(const uint8_t* packed, int32_t packed_size, const ModelShape& shape, uint8_t* out,
                  int32_t size)
{
    int32_t read = 0;
    auto next_byte = [&]() -> uint32_t { return read < packed_size ? packed[read++] : 0; };

    // The interval [low, high] narrows with every bit; `code`, the packed bytes read as one
    // number, lies inside it and takes in a byte whenever the packer wrote one out.
    uint32_t low = 0, high = 0xFFFFFFFFu, code = 0;
    for (int i = 0; i < 4; ++i) code = (code << 8) | next_byte();

    AssetModel* model = new_model(shape);
    for (int32_t position = 0; position < size; ++position) {
        start_byte(model, out, position);
        int32_t byte = 0;
        for (int b = 0; b < 8; ++b) {
            const uint32_t middle = split_interval(low, high, predict_bit(model));
            const int32_t bit = code <= middle ? 1 : 0;
            if (bit) {
                high = middle;
            } else {
                low = middle + 1;
            }
            learn_bit(model, bit);
            byte = (byte << 1) | bit;
            while (top_byte_settled(low, high)) {
                low <<= 8;
                high = (high << 8) | 0xFF;
                code = (code << 8) | next_byte();
            }
        }
        out[position] = static_cast<uint8_t>(byte);
    }
    free_model(model);
}
