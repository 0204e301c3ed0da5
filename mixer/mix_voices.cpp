#include "mixer/mix_voices.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mixer/lanes.h"
#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"
#include "module/song.h"

// A voice is mixed in segments: runs of frames inside which neither the sample's end point,
// nor the end of a gain ramp, nor the end of the call falls. Each segment's length is found
// with one count before any frame is mixed, so the frame loops only count frames.
// Positions and steps are 32.32 fixed point, held here as one 64-bit value.

namespace {

constexpr float GAIN_UNIT = 1.0f / 255.0f;             // 0.003921568859368563
constexpr float RAMP_UNIT = 1.0f / 256.0f;             // ramp gains are in 1/256 steps
constexpr float WEIGHT_UNIT = 4.656612873077393e-10f;  // 2^-31
constexpr double RAMP_GAIN_SCALE = 255.0;
constexpr double RAMP_FIXED_SCALE = 256.0;

// Counting frames needs a step; a voice that stands still is counted as a 256 Hz voice.
constexpr uint32_t STILL_STEP_FRACTION = 0x017C6F8C;  // floor(2^32 * 256 / 44100)
constexpr int COUNT_SHIFT = 8;                            // frames are counted in 1/2^24 units
constexpr uint64_t SMALL_COUNT_STEP = uint64_t(1) << 32;  // limit x s stays within 64 bits
constexpr int32_t RAMP_LENGTH_LIMIT = 128;  // the longest ramp the exact-sum reasoning covers
constexpr uint32_t MIRROR_FRACTION = 0xFFFFFFFFu;      // reflections land 1/2^32 short

uint64_t pack_position(int32_t position, uint32_t fraction)
{
    return (uint64_t(uint32_t(position)) << 32) | fraction;
}

int32_t whole_frames(uint64_t position)
{
    return int32_t(uint32_t(position >> 32));
}

// The step as frames are counted: in 1/2^24 frame, the low 8 bits of the fraction dropped
// (s), with its reciprocal. The step does not change within a call, and seldom from one call
// to the next: each mixed voice keeps its last one, so that the division is only done anew
// when the step has changed.
struct CountingStep {
    uint64_t s;
    double reciprocal;
};

CountingStep counting_steps[MIXED_VOICES];  // s 0: none worked out yet

const CountingStep& counting_step(const MixerVoice* voice)
{
    uint32_t step_fraction = voice->step_fraction;
    if (voice->step == 0 && step_fraction == 0) step_fraction = STILL_STEP_FRACTION;
    uint64_t s = (uint64_t(uint32_t(voice->step)) << (32 - COUNT_SHIFT)) +
                 (step_fraction >> COUNT_SHIFT);
    if (s == 0) s = STILL_STEP_FRACTION >> COUNT_SHIFT;  // a step below 1/2^24 frame
    CountingStep& kept = counting_steps[voice - voice_pool];
    if (kept.s != s) kept = {s, 1.0 / double(s)};
    return kept;
}

// ceil(d / s): a k beyond limit only needs telling apart, which a product does. Otherwise d
// is below 2^42 and k at most limit + 1 (885), so d x (1 / s) is within 2^-41 of the exact
// quotient q, while a q that is not whole lies at least 1 / s > 2^-32 from the next whole
// number: the truncated estimate is floor(q), or q - 1 when q is whole, and one product
// settles which.
uint64_t count_frames(uint64_t d, const CountingStep& step, int32_t limit)
{
    const uint64_t s = step.s;
    if (s >= SMALL_COUNT_STEP) return d / s + (d % s != 0 ? 1 : 0);
    if (d > uint64_t(limit) * s) return uint64_t(limit) + 1;
    const uint64_t k = uint64_t(int64_t(double(int64_t(d)) * step.reciprocal));
    return k + (k * s < d ? 1 : 0);
}

// Frames until the voice reaches its end point (k), 0 when it is at or past it; any value
// above limit when it lies beyond limit frames.
uint64_t frames_to_end_point(const MixerVoice* voice, const Sample* sample, uint32_t loop_end,
                             bool forward, const CountingStep& step, int32_t limit)
{
    const int64_t position = voice->position;
    uint64_t distance;  // in 1/2^32 frame
    if (forward) {
        const int64_t end = position > int64_t(loop_end) ? sample->length : loop_end;
        const int64_t whole = end - position;
        if (whole <= 0) return 0;
        distance = (uint64_t(whole) << 32) - voice->position_fraction;
    } else {
        const int64_t whole = position - int64_t(sample->loop_start);
        if (whole < 0 || (whole == 0 && voice->position_fraction == 0)) return 0;
        distance = (uint64_t(whole) << 32) + voice->position_fraction;
    }
    return count_frames(distance >> COUNT_SHIFT, step, limit);
}

// Frames, from the first, that a backward voice plays at a position of 0 or more. Each
// advance clears bit 0 before adding, so after i frames (i >= 1) the position is
// (p & ~1) - i * step - (i - 1) for an odd step and (p & ~1) - i * step for an even one.
uint64_t frames_above_zero(uint64_t position, uint64_t step)
{
    const uint64_t odd = step & 1;
    return ((position & ~uint64_t(1)) + odd) / (step + odd) + 1;
}

float interpolate(const int16_t* data, uint64_t position)
{
    const int32_t frame = whole_frames(position);
    const float s0 = data[frame];
    const float s1 = data[frame + 1];
    const float w = float(int32_t(uint32_t(position) >> 1)) * WEIGHT_UNIT;
    return s0 + w * (s1 - s0);
}

uint64_t advance_position(uint64_t position, uint64_t advance)
{
    return (position & ~uint64_t(1)) + advance;  // bit 0 of the fraction is dropped
}

// The position after frame_count frames, as frame_count advances would leave it: for an odd
// step each advance after the first also loses the bit 0 that the previous one set.
uint64_t skip_frames(uint64_t position, uint64_t advance, int32_t frame_count)
{
    if (frame_count <= 0) return position;
    const uint64_t odd = advance & 1;
    return (position & ~uint64_t(1)) + uint64_t(frame_count) * advance -
           uint64_t(frame_count - 1) * odd;
}

// Frames f and f + 1 in one 32-bit word: f in the low half, f + 1 in the high half.
static_assert(std::endian::native == std::endian::little);
Int4 frame_pair(const int16_t* data, int32_t frame)
{
    Int4 pair = {};
    std::memcpy(&pair, data + frame, sizeof(int32_t));  // lane 0
    return pair;
}

// Four such words, one per lane, loaded straight into vector lanes.
Int4 gather_pairs(const int16_t* data, int32_t f0, int32_t f1, int32_t f2, int32_t f3)
{
    const Int4 low =
        __builtin_shufflevector(frame_pair(data, f0), frame_pair(data, f1), 0, 4, 1, 5);
    const Int4 high =
        __builtin_shufflevector(frame_pair(data, f2), frame_pair(data, f3), 0, 4, 1, 5);
    return __builtin_shufflevector(low, high, 0, 1, 4, 5);
}

// After the first advance every position has the parity of the step, so clearing bit 0 and
// adding the step is the same as adding the step without its bit 0: from there on the
// positions of later frames are known without walking, and four frames at a time are
// interpolated side by side.
struct Stride {
    uint64_t step;  // the advance without its bit 0
    Uint4 lanes;    // fraction parts of 0 to 3 such steps
    Uint4 four;     // fraction part of four steps, in every lane
};

Stride stride_of(uint64_t advance)
{
    const uint64_t step = advance & ~uint64_t(1);
    const uint32_t fraction = uint32_t(step);
    return {step, Uint4{0, fraction, 2 * fraction, 3 * fraction}, Uint4{} + 4 * fraction};
}

// Four frames in a row: the first one's position, and the fraction parts of all four
// (the low words of the 64-bit positions, which add without carries of their own).
struct FourFrames {
    uint64_t position;
    Uint4 fractions;
};

FourFrames first_four(uint64_t position, const Stride& stride)
{
    return {position, uint32_t(position) + stride.lanes};
}

void next_four(FourFrames& frames, const Stride& stride)
{
    frames.position += 4 * stride.step;
    frames.fractions += stride.four;
}

// Interpolation of four frames from their frame pairs and fraction parts.
[[gnu::always_inline]] inline Float4 interpolate_lanes(Int4 neighbours, Uint4 fractions)
{
    const Float4 s0 = __builtin_convertvector((neighbours << 16) >> 16, Float4);
    const Float4 s1 = __builtin_convertvector(neighbours >> 16, Float4);
    const Float4 w = __builtin_convertvector(Int4(fractions >> 1), Float4) * WEIGHT_UNIT;
    return s0 + w * (s1 - s0);
}

// The four frames from a position that already has the step's parity. Inlined into both
// frame loops: a call per four frames would cost more than the frames.
[[gnu::always_inline]] inline Float4 interpolate4(const int16_t* data, const FourFrames& frames,
                                                  const Stride& stride)
{
    const uint64_t position = frames.position;
    const Int4 neighbours = gather_pairs(
        data, whole_frames(position), whole_frames(position + stride.step),
        whole_frames(position + 2 * stride.step), whole_frames(position + 3 * stride.step));
    return interpolate_lanes(neighbours, frames.fractions);
}

// Only the first two of the four frames (lanes 0 and 1); lanes 2 and 3 read the same frames
// again, so that nothing past the two is read.
[[gnu::always_inline]] inline Float4 interpolate2(const int16_t* data, const FourFrames& frames,
                                                  const Stride& stride)
{
    const int32_t first = whole_frames(frames.position);
    const int32_t second = whole_frames(frames.position + stride.step);
    return interpolate_lanes(gather_pairs(data, first, second, first, second), frames.fractions);
}

// out (left, right) of four frames + x x (gain left, gain right).
[[gnu::always_inline]] inline void add_four_frames(float* out, Float4 x, Float4 gains)
{
    Float4 low;
    Float4 high;
    std::memcpy(&low, out, sizeof low);
    std::memcpy(&high, out + 4, sizeof high);
    low = low + __builtin_shufflevector(x, x, 0, 0, 1, 1) * gains;
    high = high + __builtin_shufflevector(x, x, 2, 2, 3, 3) * gains;
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 4, &high, sizeof high);
}

// out (left, right) of the first two frames + x x (gain left, gain right).
[[gnu::always_inline]] inline void add_two_frames(float* out, Float4 x, Float4 gains)
{
    Float4 low;
    std::memcpy(&low, out, sizeof low);
    low = low + __builtin_shufflevector(x, x, 0, 0, 1, 1) * gains;
    std::memcpy(out, &low, sizeof low);
}

// Fixed gains, frames in pairs, four frames at a time. The first frame's position may lack
// the step's parity; it differs from the parity position only in bit 0, which interpolation
// drops, so it is mixed along with the others.
uint64_t mix_steady(float* out, int32_t pairs, const int16_t* data, uint64_t position,
                    uint64_t advance, float gain_left, float gain_right)
{
    if (pairs <= 0) return position;
    const Stride stride = stride_of(advance);
    const Float4 gains = {gain_left, gain_right, gain_left, gain_right};
    const uint64_t odd = advance & 1;
    FourFrames frames = first_four((position & ~uint64_t(1)) + odd, stride);
    int32_t left = 2 * pairs;
    for (; left >= 8; left -= 8) {
        const Float4 x = interpolate4(data, frames, stride);
        next_four(frames, stride);
        const Float4 y = interpolate4(data, frames, stride);
        next_four(frames, stride);
        add_four_frames(out, x, gains);
        add_four_frames(out + 8, y, gains);
        out += 16;
    }
    if (left >= 4) {
        add_four_frames(out, interpolate4(data, frames, stride), gains);
        next_four(frames, stride);
        out += 8;
        left -= 4;
    }
    if (left > 0) {  // the last pair
        add_two_frames(out, interpolate2(data, frames, stride), gains);
        frames.position += 2 * stride.step;
    }
    return frames.position;
}

// The running gains of a ramp: (left, right) at double precision.
using Double2 = double __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));

// out (left, right) + x * gains, summed at double precision and stored as floats.
void add_ramped_frame(float* out, float x, Double2 gains)
{
    Float2 pair;
    std::memcpy(&pair, out, sizeof pair);
    const Double2 sum = __builtin_convertvector(pair, Double2) + double(x) * gains;
    pair = __builtin_convertvector(sum, Float2);
    std::memcpy(out, &pair, sizeof pair);
}

// Two frames' (left, right) pairs side by side at double precision.
using Double4 = double __attribute__((vector_size(32)));
using Long4 = int64_t __attribute__((vector_size(32)));

// The same for four frames, each with its own gains: (left, right) of frames 0 and 1 in
// gains[0], of frames 2 and 3 in gains[1].
[[gnu::always_inline]] inline void add_four_ramped_frames(float* out, Float4 x,
                                                          const Double4 (&gains)[2])
{
    Float4 low;
    Float4 high;
    std::memcpy(&low, out, sizeof low);
    std::memcpy(&high, out + 4, sizeof high);
    const Double4 wide = __builtin_convertvector(x, Double4);
    const Double4 x01 = __builtin_shufflevector(wide, wide, 0, 0, 1, 1);
    const Double4 x23 = __builtin_shufflevector(wide, wide, 2, 2, 3, 3);
    low = __builtin_convertvector(__builtin_convertvector(low, Double4) + x01 * gains[0], Float4);
    high = __builtin_convertvector(__builtin_convertvector(high, Double4) + x23 * gains[1], Float4);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 4, &high, sizeof high);
}

// Ramp gains stay below this many 1/255 steps: then every running gain of a ramp (a float
// start plus up to ramp_frames float steps, all multiples of 2^-40 and below 2^10) is exact
// in double precision, so the gain of frame i is start + i x step however it is summed, and
// a settled ramp gain written back after a frame without steps is the value it was.
constexpr int32_t EXACT_RAMP_GAIN_LIMIT = 1 << 14;

bool ramp_sums_exactly(const MixerVoice* voice)
{
    const auto small = [](int32_t gain) {
        return gain > -EXACT_RAMP_GAIN_LIMIT && gain < EXACT_RAMP_GAIN_LIMIT;
    };
    return small(voice->left_gain) && small(voice->right_gain) &&
           small(voice->ramp_left >> 8) && small(voice->ramp_right >> 8) &&
           ramp_frames <= RAMP_LENGTH_LIMIT;
}

// Nearest integer, ties to even: adding 1.5 x 2^52 leaves no fraction bits in a double, so
// the addition itself rounds (in the default rounding mode), for |x| < 2^51.
int32_t round_to_even(double x)
{
    constexpr double ROUNDING_BIAS = 6755399441055744.0;
    return int32_t((x + ROUNDING_BIAS) - ROUNDING_BIAS);
}

void store_ramp_gains(MixerVoice* voice, Double2 gains)
{
    voice->ramp_left = round_to_even(gains[0] * RAMP_GAIN_SCALE * RAMP_FIXED_SCALE);
    voice->ramp_right = round_to_even(gains[1] * RAMP_GAIN_SCALE * RAMP_FIXED_SCALE);
}

// Running gains, one frame after another: they start at the ramp gains, are used for the
// frame, then grow by the steps; at the end they are written back to the voice once, in its
// 1/256 unit.
uint64_t mix_ramped(float* out, int32_t frame_count, const int16_t* data, uint64_t position,
                    uint64_t advance, Double2 start, Double2 steps, MixerVoice* voice)
{
    if (frame_count <= 0) return position;
    if (!ramp_sums_exactly(voice)) {
        Double2 gains = start;
        for (int32_t i = 0; i < frame_count; ++i) {
            add_ramped_frame(out + 2 * ptrdiff_t{i}, interpolate(data, position), gains);
            gains += steps;
            position = advance_position(position, advance);
        }
        store_ramp_gains(voice, gains);
        return position;
    }
    // The sums being exact, four frames run side by side, each lane with its own gains.
    add_ramped_frame(out, interpolate(data, position), start);
    position = advance_position(position, advance);
    const Stride stride = stride_of(advance);
    // Lanes of frames 1 to 4 from the start, then four frames on in each pass.
    const Double2 one = start + steps;
    const Double2 two = start + 2.0 * steps;
    const Double2 three = start + 3.0 * steps;
    const Double2 four = start + 4.0 * steps;
    Double4 lane_gains[2] = {Double4{one[0], one[1], two[0], two[1]},
                             Double4{three[0], three[1], four[0], four[1]}};
    const Double4 four_steps = {4.0 * steps[0], 4.0 * steps[1], 4.0 * steps[0], 4.0 * steps[1]};
    int32_t i = 1;
    FourFrames frames = first_four(position, stride);
    for (; i + 4 <= frame_count; i += 4) {
        add_four_ramped_frames(out + 2 * ptrdiff_t{i}, interpolate4(data, frames, stride),
                               lane_gains);
        lane_gains[0] += four_steps;
        lane_gains[1] += four_steps;
        next_four(frames, stride);
    }
    position = frames.position;
    for (int k = 0; i < frame_count; ++i, ++k) {
        const Double4& pair = lane_gains[k / 2];
        const Double2 gains = k % 2 == 0 ? Double2{pair[0], pair[1]} : Double2{pair[2], pair[3]};
        add_ramped_frame(out + 2 * ptrdiff_t{i}, interpolate(data, position), gains);
        position += stride.step;
    }
    store_ramp_gains(voice, start + double(frame_count) * steps);
    return position;
}

// The last frame of a steady segment with an odd frame count: mixed as a ramp without steps,
// at the settled ramp gains.
uint64_t mix_last_steady_frame(float* out, const int16_t* data, uint64_t position,
                               uint64_t advance, Double2 gains, MixerVoice* voice)
{
    if (!ramp_sums_exactly(voice))
        return mix_ramped(out, 1, data, position, advance, gains, Double2{0.0, 0.0}, voice);
    add_ramped_frame(out, interpolate(data, position), gains);
    return advance_position(position, advance);
}

// Forward loop: back by the loop length until the position is inside the loop again.
int32_t wrap_forward(int32_t position, uint32_t loop_length, uint32_t loop_end)
{
    int64_t wrapped = int64_t(position) - loop_length;
    if (wrapped >= int64_t(loop_end))
        wrapped -= int64_t(loop_length) * ((wrapped - loop_end) / loop_length + 1);
    return int32_t(wrapped);
}

// Ping-pong loop: mirror the position at the boundary it has reached, and again at the other
// one while it lies beyond that. Two reflections in a row move it by exactly twice the loop
// length, so a position far outside is first brought near the loop in one step.
void reflect(uint64_t& position, int32_t& direction, uint32_t loop_start, uint32_t loop_end)
{
    const uint64_t two_loops = uint64_t(loop_end - loop_start) * 2;
    const int64_t frame = whole_frames(position);
    bool at_end = direction == DIRECTION_FORWARD;
    if (at_end && frame - int64_t(loop_end) >= int64_t(two_loops))
        position -= ((uint64_t(frame - loop_end) / two_loops) * two_loops) << 32;
    else if (!at_end && int64_t(loop_start) - frame > int64_t(two_loops))
        position += ((uint64_t(int64_t(loop_start) - 1 - frame) / two_loops) * two_loops) << 32;

    const uint64_t end_mirror = (uint64_t(loop_end - 1) << 32) | MIRROR_FRACTION;
    const uint64_t start_mirror = (uint64_t(loop_start - 1) << 32) | MIRROR_FRACTION;
    for (;;) {
        if (at_end) {
            position = ((uint64_t(loop_end) << 32) - position) + end_mirror;
            direction = DIRECTION_BACKWARD;
            if (whole_frames(position) >= int32_t(loop_start)) return;
        } else {
            position = (start_mirror - position) + (uint64_t(loop_start) << 32);
            direction = DIRECTION_FORWARD;
            if (whole_frames(position) < int32_t(loop_end)) return;
        }
        at_end = !at_end;
    }
}

// Where a segment of at most `left` frames ends, found before any frame is mixed.
struct Segment {
    uint64_t position;  // 32.32 at its start
    uint64_t advance;   // per frame, negated when moving backward
    int32_t frames;     // n
    bool reaches_end;   // ends at the end point (k <= left)
};

Segment plan_segment(MixerVoice* voice, const CountingStep& counting, int32_t left)
{
    // Interpolation reads the frame at the position and the one after it; there is no frame
    // before 0. Positions a fraction of a frame below 0 (left by a loop starting at 0) play
    // from frame 0.
    if (voice->position < 0) {
        voice->position = 0;
        voice->position_fraction = 0;
    }
    const Sample* sample = voice->sample;
    const uint32_t loop_end = sample->loop_start + sample->loop_length;
    const bool forward = voice->direction == DIRECTION_FORWARD;
    const uint64_t step = pack_position(voice->step, voice->step_fraction);
    Segment segment = {pack_position(voice->position, voice->position_fraction),
                       forward ? step : uint64_t(0) - step, left, false};
    const uint64_t k = frames_to_end_point(voice, sample, loop_end, forward, counting, left);
    if (k <= uint64_t(left)) {
        segment.frames = int32_t(k);
        segment.reaches_end = true;
    }
    if (!forward && sample->loop_start == 0 && segment.frames > 0 && step != 0 &&
        voice->step >= 0) {
        // A backward count overshoots the loop start by a fraction of a frame at most, which
        // ends below frame 0 only for a loop that starts there.
        const uint64_t playable = frames_above_zero(segment.position, step);
        if (playable < uint64_t(segment.frames)) {
            segment.frames = int32_t(playable);
            segment.reaches_end = true;
        }
    }
    return segment;
}

void store_position(MixerVoice* voice, uint64_t position)
{
    voice->position = whole_frames(position);
    voice->position_fraction = uint32_t(position);
}

// The end point reached: wrap or turn in the loop, or stop the voice (false) at the end of a
// sample without loop.
bool end_segment(MixerVoice* voice, uint64_t position)
{
    const Sample* sample = voice->sample;
    const uint32_t loop_end = sample->loop_start + sample->loop_length;
    if (sample->loop_mode & LOOP_FORWARD && sample->loop_length != 0) {
        voice->position = wrap_forward(voice->position, sample->loop_length, loop_end);
        return true;
    }
    if (sample->loop_mode & LOOP_PING_PONG && sample->loop_length != 0) {
        reflect(position, voice->direction, sample->loop_start, loop_end);
        store_position(voice, position);
        return true;
    }
    voice->position = 0;
    voice->position_fraction = 0;
    voice->sample = nullptr;
    return false;
}

bool stop_without_data(MixerVoice* voice, const Segment& segment)
{
    if (segment.frames == 0 || voice->sample->data != nullptr) return false;
    // A sample without frames that claims a loop: silent, as at the end of a sample.
    voice->position = 0;
    voice->position_fraction = 0;
    voice->sample = nullptr;
    return true;
}

// Settled at gain 0: every segment's fresh ramp evaluation finds nothing to do, and the
// frames add only zeros.
bool is_silent(const MixerVoice* voice)
{
    return voice->left_gain == 0 && voice->right_gain == 0 && voice->ramp_left == 0 &&
           voice->ramp_right == 0 && voice->ramp_remaining == 0;
}

// A silent voice's walk through a forward loop.
struct LoopWalk {
    const Sample* sample;
    CountingStep step;
    uint64_t advance;  // the step, 32.32
    uint32_t loop_length;
    uint32_t loop_end;
};

// One segment of the walk, from any position: the frames to the end point (k) counted as
// frames_to_end_point counts them, then the wrap. Returns k; a k above left means that the
// call ends first, the position being left where the call's last frame leaves it.
uint64_t walk_segment(uint64_t& position, int32_t left, const LoopWalk& walk)
{
    if (whole_frames(position) < 0) position = 0;
    const int32_t frame = whole_frames(position);
    const uint32_t fraction = uint32_t(position);
    const int64_t end = frame > int64_t(walk.loop_end) ? walk.sample->length : walk.loop_end;
    const int64_t whole = end - frame;
    uint64_t k = 0;
    if (whole > 0) {
        k = count_frames(((uint64_t(whole) << 32) - fraction) >> COUNT_SHIFT, walk.step, left);
        if (k > uint64_t(left)) {
            position = skip_frames(position, walk.advance, left);
            return k;
        }
    }
    const uint64_t reached = skip_frames(position, walk.advance, int32_t(k));
    position = pack_position(wrap_forward(whole_frames(reached), walk.loop_length,
                                          walk.loop_end),
                             uint32_t(reached));
    return k;
}

// The walk through the loop while the position lies inside it (below the loop end, not below
// frame 0). A whole turn of the loop takes the same number of frames (turn), give or take one,
// so for most segments the count follows from comparing the distance with the counts'
// thresholds; the others are counted as frames_to_end_point counts them. Returns the frames
// left in the call when the position leaves the loop, 0 when the call ends.
int32_t walk_turns(uint64_t& position, int32_t left, const LoopWalk& walk)
{
    if (walk.step.s >= SMALL_COUNT_STEP) return left;
    const uint64_t end = uint64_t(walk.loop_end) << 32;
    const int64_t s = int64_t(walk.step.s);
    const int64_t turn = int64_t(count_frames(uint64_t(walk.loop_length) << (32 - COUNT_SHIFT),
                                              walk.step, left));
    const int64_t fewest = (turn - 2) * s;  // a distance above: turn - 1 frames or more
    const int64_t fewer = (turn - 1) * s;   // above: turn or more
    const int64_t same = turn * s;          // above: turn + 1
    const int64_t most = (turn + 1) * s;    // up to: turn + 1 or fewer
    while (left > 0) {
        if (position >= end) return left;  // at or beyond the loop end, or below frame 0
        const int64_t d = int64_t((end - position) >> COUNT_SHIFT);
        const uint64_t k = d > fewest && d <= most
                               ? uint64_t(turn - 1 + (d > fewer) + (d > same))  // ceil(d / s)
                               : count_frames(uint64_t(d), walk.step, left);
        if (k > uint64_t(left)) {
            position = skip_frames(position, walk.advance, left);
            return 0;
        }
        const uint64_t reached = skip_frames(position, walk.advance, int32_t(k));
        position = pack_position(wrap_forward(whole_frames(reached), walk.loop_length,
                                              walk.loop_end),
                                 uint32_t(reached));
        left -= int32_t(k);
    }
    return left;
}

// The common silent voice: moving forward through a forward loop, wrapping again and again
// when the loop is short. The same segments as frames_to_end_point finds, without a division
// per segment. False, having done nothing, when the voice is not of this kind.
bool pass_forward_loop(MixerVoice* voice, int32_t frame_count)
{
    const Sample* sample = voice->sample;
    if (voice->direction != DIRECTION_FORWARD || (sample->loop_mode & LOOP_FORWARD) == 0 ||
        sample->loop_length == 0 || sample->data == nullptr || voice->step < 0 ||
        (voice->step == 0 && voice->step_fraction == 0))
        return false;
    const LoopWalk walk = {sample, counting_step(voice),
                           pack_position(voice->step, voice->step_fraction), sample->loop_length,
                           sample->loop_start + sample->loop_length};
    uint64_t position = pack_position(voice->position, voice->position_fraction);
    for (int32_t left = walk_turns(position, frame_count, walk); left > 0;) {
        const uint64_t k = walk_segment(position, left, walk);
        if (k > uint64_t(left)) break;
        left = walk_turns(position, left - int32_t(k), walk);
    }
    store_position(voice, position);
    return true;
}

// A silent voice only moves on, segment after segment, exactly as when it is mixed.
void pass_silent_voice(MixerVoice* voice, int32_t frame_count)
{
    voice->ramp_target_left = 0;
    voice->ramp_target_right = 0;
    voice->ramp_step_left = 0.0f;
    voice->ramp_step_right = 0.0f;
    if (pass_forward_loop(voice, frame_count)) return;
    const CountingStep& counting = counting_step(voice);
    for (int32_t left = frame_count; left > 0;) {
        const Segment segment = plan_segment(voice, counting, left);
        if (stop_without_data(voice, segment)) return;
        const uint64_t reached = skip_frames(segment.position, segment.advance, segment.frames);
        store_position(voice, reached);
        left -= segment.frames;
        if (!segment.reaches_end || !end_segment(voice, reached)) return;
    }
}

void mix_voice(MixerVoice* voice, float* out, int32_t frame_count)
{
    const CountingStep& counting = counting_step(voice);
    int32_t left = frame_count;
    while (left > 0) {
        // 1. Frames to the end point.
        const Segment segment = plan_segment(voice, counting, left);
        int32_t n = segment.frames;
        const int32_t n_end = n;
        const uint64_t advance = segment.advance;

        // 2. Ramp: goes on while the gains stay at its targets, else starts afresh.
        int32_t r;
        if (voice->ramp_remaining != 0 && voice->left_gain == voice->ramp_target_left &&
            voice->right_gain == voice->ramp_target_right) {
            r = voice->ramp_remaining;
        } else {
            voice->ramp_target_left = voice->left_gain;
            voice->ramp_target_right = voice->right_gain;
            const int32_t diff_left = voice->left_gain - (voice->ramp_left >> 8);
            const int32_t diff_right = voice->right_gain - (voice->ramp_right >> 8);
            voice->ramp_step_left =
                diff_left != 0 ? float(diff_left) * GAIN_UNIT * ramp_reciprocal : 0.0f;
            voice->ramp_step_right =
                diff_right != 0 ? float(diff_right) * GAIN_UNIT * ramp_reciprocal : 0.0f;
            r = (diff_left != 0 || diff_right != 0) ? ramp_frames : 0;
            voice->ramp_remaining = r;
        }
        if (r > 0 && n > r) n = r;

        // 3. Gains of the segment.
        const float g_left = float(voice->left_gain) * GAIN_UNIT;
        const float g_right = float(voice->right_gain) * GAIN_UNIT;
        const float rg_left = float(voice->ramp_left) * RAMP_UNIT * GAIN_UNIT;
        const float rg_right = float(voice->ramp_right) * RAMP_UNIT * GAIN_UNIT;

        // 4. Mix n frames.
        if (stop_without_data(voice, segment)) return;
        const int16_t* data = voice->sample->data;
        const Double2 ramp_gains = {rg_left, rg_right};
        uint64_t position = segment.position;
        if (r > 0) {
            position = mix_ramped(out, n, data, position, advance, ramp_gains,
                                  Double2{voice->ramp_step_left, voice->ramp_step_right}, voice);
        } else if (is_silent(voice)) {
            position = skip_frames(position, advance, n);
        } else {
            position = mix_steady(out, n / 2, data, position, advance, g_left, g_right);
            if (n % 2 != 0)
                position = mix_last_steady_frame(out + 2 * ptrdiff_t{n - 1}, data, position,
                                                 advance, ramp_gains, voice);
        }
        out += 2 * ptrdiff_t{n};
        left -= n;
        store_position(voice, position);

        // 5. A ramp that has run its course snaps to the targets.
        if (r > 0) {
            r -= n;
            voice->ramp_remaining = r;
            if (r == 0) {
                voice->ramp_step_left = 0.0f;
                voice->ramp_step_right = 0.0f;
                voice->ramp_left = voice->left_gain * 256;
                voice->ramp_right = voice->right_gain * 256;
                if (n < n_end) continue;
            }
        }

        // 6. Within the sample: every frame of the call is done.
        if (!segment.reaches_end) return;

        // 7. End handling.
        if (!end_segment(voice, position)) return;
    }
}

[[gnu::always_inline]] inline void mix_or_pass(MixerVoice* voice, float* out,
                                               int32_t frame_count)
{
    if (voice->sample == nullptr) return;
    if (is_silent(voice))
        pass_silent_voice(voice, frame_count);
    else
        mix_voice(voice, out, frame_count);
}

}  // namespace

void mix_voices(float* out, int32_t frame_count)
{
    if (frame_count <= 0) return;
    for (int v = 0; v < MIXED_VOICES; ++v) mix_or_pass(&voice_pool[v], out, frame_count);
}

void mix_one_voice(int32_t v, float* out, int32_t frame_count)
{
    if (frame_count <= 0) return;
    mix_or_pass(&voice_pool[v], out, frame_count);
}
