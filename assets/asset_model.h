// The context model that the asset packer (tools/assetpack) and the unpacker share: it predicts
// an asset bit by bit from the bytes before it, so that a binary arithmetic coder stores each bit
// in about as many bits as the prediction was uncertain. Each context hashes its earlier bytes
// and the bits of the current byte so far into a table of counters that learn how often a 1
// follows; a mixer, with one set of learnt weights per partial byte, weighs their predictions in
// the logistic domain. Packer and unpacker run the very same integer arithmetic, so they always
// agree on every prediction.
#pragma once

#include <cstdint>

constexpr int MODEL_CONTEXTS = 8;     // contexts per model, each mixing in one prediction
constexpr int MODEL_NEIGHBOURS = 4;   // earlier bytes that one context can look at
constexpr int PROBABILITY_BITS = 12;  // predictions are 1..4095 out of 4096 for a 1 bit

// Which earlier bytes predict the next one: for each context, up to MODEL_NEIGHBOURS distances
// back from the byte being coded (0 ends the list; a context without any is order 0). Pictures
// name their neighbours by the row length, so a context can look at the pixel above.
struct ModelShape {
    int32_t neighbours[MODEL_CONTEXTS][MODEL_NEIGHBOURS];
};

// The shapes that suit the embedded assets: palettised and 0/1 bitmaps of a given row length,
// and a byte stream (the tune); and the one for x86 machine code (the packed Windows program).
ModelShape bitmap_shape(int32_t row_length);
ModelShape stream_shape();
ModelShape code_shape();

struct AssetModel;

// A model at the start of an asset, with nothing learnt; free_model gives it back.
AssetModel* new_model(const ModelShape& shape);
void free_model(AssetModel* model);

// Before the first bit of each byte: the byte at `position` of `data` is next (the bytes before
// it are the ones already coded).
void start_byte(AssetModel* model, const uint8_t* data, int32_t position);

// The probability, out of 4096, that the next bit (most significant first) is 1; then learn
// the bit that came.
int32_t predict_bit(AssetModel* model);
void learn_bit(AssetModel* model, int32_t bit);

// The binary arithmetic coder's interval [low, high], split for a bit that is 1 with
// probability p / 4096: a 1 keeps [low, middle], a 0 keeps [middle + 1, high]. Packer and
// unpacker split alike, and both move a byte out once the interval's top byte has settled.
inline uint32_t split_interval(uint32_t low, uint32_t high, int32_t p)
{
    return low + ((high - low) >> PROBABILITY_BITS) * static_cast<uint32_t>(p);
}

inline bool top_byte_settled(uint32_t low, uint32_t high)
{
    return ((low ^ high) & 0xFF000000u) == 0;
}
