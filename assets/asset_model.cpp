#include "assets/asset_model.h"

#include <cstdlib>

namespace {

constexpr int TABLE_BITS = 20;           // counters per context: ample for assets of a few 100 KB
constexpr int32_t COUNT_LIMIT = 12;      // a counter's learning rate falls to 1 / (limit + 1.5)
constexpr int32_t STRETCH_LIMIT = 2047;  // stretched probabilities: -2047..2047, 8 fraction bits
constexpr int32_t MIXER_INPUTS = MODEL_CONTEXTS + 1;  // the contexts and a constant bias
constexpr int32_t BIAS_INPUT = 256;
constexpr int32_t WEIGHT_BITS = 16;  // weights are fixed point with 16 fraction bits
constexpr int32_t WEIGHT_START = (1 << WEIGHT_BITS) / 4;
constexpr int32_t LEARNING_RATE = 4;  // weights move by input x error x 4 / 8192
constexpr int32_t LEARNING_SHIFT = 13;
constexpr int32_t PARTIAL_BYTES = 256;  // 1 to 255: a leading 1 and the bits seen so far
constexpr int32_t NIBBLE_STATES = 16;   // 1 to 15: the same within one half of the byte
constexpr int32_t PROBABILITY_ONE = 1 << PROBABILITY_BITS;

// 4096 / (1 + e^(-x / 256)) at x = -2048, -1920, ..., 2048: the logistic curve that turns a
// mixed sum back into a probability.
constexpr int32_t SQUASH_POINTS[33] = {1,    2,    3,    6,    10,   16,   27,   45,   73,
                                       120,  194,  310,  488,  747,  1101, 1546, 2047, 2549,
                                       2994, 3348, 3607, 3785, 3901, 3975, 4022, 4050, 4068,
                                       4079, 4085, 4089, 4092, 4093, 4094};

// One context's knowledge of one bit in 16 bits, so that a bucket of them fills half a cache
// line: the probability of a 1 (12 bits, above) and how often it was seen (4 bits, below),
// which sets how fast it still moves.
struct Counter {
    uint16_t state;
};
constexpr int32_t COUNT_BITS = 4;
constexpr int32_t COUNT_MASK = (1 << COUNT_BITS) - 1;

// squash(x) = 4096 / (1 + e^(-x / 256)), by straight lines between the points above.
int32_t squash(int64_t stretched)
{
    const int32_t x = static_cast<int32_t>(stretched < -STRETCH_LIMIT  ? -STRETCH_LIMIT
                                           : stretched > STRETCH_LIMIT ? STRETCH_LIMIT
                                                                       : stretched);
    const int32_t step = x & 127;
    const int32_t index = (x >> 7) + 16;
    return (SQUASH_POINTS[index] * (128 - step) + SQUASH_POINTS[index + 1] * step + 64) >> 7;
}

// The first counter of a context's bucket for one half of a byte, after the partial byte that
// precedes that half: the four bits of a half find their counters in one bucket, half a cache
// line.
uint32_t hash_bucket(uint32_t context, int32_t partial)
{
    uint32_t h = (context ^ static_cast<uint32_t>(partial) * 0x9E3779B1u) * 0x85EBCA6Bu;
    h ^= h >> 15;
    return ((h * 0xC2B2AE35u) >> (32 - TABLE_BITS)) & ~uint32_t(NIBBLE_STATES - 1);
}

// Orders 0 to 4, and the bytes two, four and five back (16-bit fields and pairs of them,
// five-byte note cells).
constexpr ModelShape STREAM_SHAPE = {
    {{}, {1}, {1, 2}, {1, 2, 3}, {1, 2, 3, 4}, {2, 4}, {5}, {1, 5}}};

// Orders 0 to 4, and contexts that skip the last byte or the one before it: the operands after
// a ModRM byte, the upper bytes of addresses.
constexpr ModelShape CODE_SHAPE = {{{}, {1}, {1, 2}, {1, 2, 3}, {1, 2, 3, 4}, {2}, {2, 3}, {1, 3}}};

}  // namespace

struct AssetModel {
    ModelShape shape;
    Counter* counters;  // MODEL_CONTEXTS tables of 2^TABLE_BITS
    uint32_t contexts[MODEL_CONTEXTS];
    uint32_t buckets[MODEL_CONTEXTS];  // each context's bucket for this half of the byte
    uint32_t slots[MODEL_CONTEXTS];
    int32_t inputs[MIXER_INPUTS];
    int32_t weights[PARTIAL_BYTES][MIXER_INPUTS];  // the mixer's, one set per partial byte
    int16_t stretch[PROBABILITY_ONE];  // stretch(p) = 256 ln(p / (1 - p)), the inverse of squash
    int32_t partial;                   // the bits of this byte so far, behind a leading 1
    int32_t nibble;  // the bits of this half of the byte so far, behind a leading 1
    int32_t mixed;   // the last prediction
};

ModelShape bitmap_shape(int32_t row_length)
{
    // The pixels west, north, north-west and north-east of the next one, two to the west and
    // two to the north; the two to the west in place of an order-0 context, as runs along a row
    // say more than the picture's overall counts.
    const int32_t w = 1, n = row_length, nw = row_length + 1, ne = row_length - 1;
    const int32_t ww = 2, nn = 2 * row_length;
    return {{{w, ww}, {w}, {n}, {w, n}, {w, n, nw}, {w, n, nw, ne}, {w, ww, nw, ne}, {n, ne, nn}}};
}

ModelShape stream_shape()
{
    return STREAM_SHAPE;
}

ModelShape code_shape()
{
    return CODE_SHAPE;
}

AssetModel* new_model(const ModelShape& shape)
{
    auto* model = static_cast<AssetModel*>(std::calloc(1, sizeof(AssetModel)));
    model->shape = shape;
    model->counters =
        static_cast<Counter*>(std::calloc(size_t(MODEL_CONTEXTS) << TABLE_BITS, sizeof(Counter)));
    for (auto& set : model->weights) {
        for (int32_t& weight : set) weight = WEIGHT_START;
    }
    // Each model fills its own table: a program without static constructors can unpack too.
    int32_t p = 0;
    for (int32_t x = -STRETCH_LIMIT; x <= STRETCH_LIMIT; ++x) {
        const int32_t q = squash(x);
        while (p <= q) model->stretch[p++] = static_cast<int16_t>(x);
    }
    while (p < PROBABILITY_ONE) model->stretch[p++] = STRETCH_LIMIT;
    return model;
}

void free_model(AssetModel* model)
{
    std::free(model->counters);
    std::free(model);
}

void start_byte(AssetModel* model, const uint8_t* data, int32_t position)
{
    for (int c = 0; c < MODEL_CONTEXTS; ++c) {
        uint32_t context = static_cast<uint32_t>(c + 1) * 0x2545F491u;
        for (int32_t distance : model->shape.neighbours[c]) {
            if (distance == 0) break;
            const uint32_t byte = distance <= position ? data[position - distance] : 0;
            context = (context + byte + 1) * 0x6F4F2A35u;
            context ^= context >> 13;
        }
        model->contexts[c] = context;
    }
    model->partial = 1;
    model->nibble = 1;
}

int32_t predict_bit(AssetModel* model)
{
    int64_t sum = 0;
    const int32_t* weights = model->weights[model->partial];
    for (int c = 0; c < MODEL_CONTEXTS; ++c) {
        if (model->nibble == 1) {
            model->buckets[c] =
                (uint32_t(c) << TABLE_BITS) + hash_bucket(model->contexts[c], model->partial);
        }
        model->slots[c] = model->buckets[c] + uint32_t(model->nibble);
        const Counter& counter = model->counters[model->slots[c]];
        const int32_t probability =
            (counter.state & COUNT_MASK) == 0 ? PROBABILITY_ONE / 2 : counter.state >> COUNT_BITS;
        model->inputs[c] = model->stretch[probability];
        sum += int64_t(weights[c]) * model->inputs[c];
    }
    model->inputs[MODEL_CONTEXTS] = BIAS_INPUT;
    sum += int64_t(weights[MODEL_CONTEXTS]) * BIAS_INPUT;
    int32_t mixed = squash(sum >> WEIGHT_BITS);
    if (mixed < 1) mixed = 1;
    if (mixed > PROBABILITY_ONE - 1) mixed = PROBABILITY_ONE - 1;
    model->mixed = mixed;
    return mixed;
}

void learn_bit(AssetModel* model, int32_t bit)
{
    const int32_t error = ((bit << PROBABILITY_BITS) - model->mixed) * LEARNING_RATE;
    int32_t* weights = model->weights[model->partial];
    for (int i = 0; i < MIXER_INPUTS; ++i) {
        weights[i] += (model->inputs[i] * error) >> LEARNING_SHIFT;
    }

    for (int c = 0; c < MODEL_CONTEXTS; ++c) {
        Counter& counter = model->counters[model->slots[c]];
        int32_t count = counter.state & COUNT_MASK;
        int32_t probability = count == 0 ? PROBABILITY_ONE / 2 : counter.state >> COUNT_BITS;
        const int32_t target = bit ? PROBABILITY_ONE - 1 : 0;
        probability += (target - probability) * 2 / (2 * count + 3);
        if (count < COUNT_LIMIT) ++count;
        counter.state = static_cast<uint16_t>(probability << COUNT_BITS | count);
    }
    model->partial = (model->partial << 1) | bit;
    model->nibble = (model->nibble << 1) | bit;
    if (model->nibble >= NIBBLE_STATES) model->nibble = 1;
}
