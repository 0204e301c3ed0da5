// The frame loops built for processors with AVX2 (CMake adds -mavx2, and no fused
// multiply-add): steady frames and ramps eight frames at a time, the conversion sixteen values
// at a time, the frames these leave to the baseline kernels built here. Per frame the
// operations of the baseline loops, in the same order: the same bytes.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mixer/frame_kernels.h"
#include "mixer/frame_lanes.h"
#include "mixer/frame_loops.h"
#include "mixer/voice_position.h"

namespace {

// Steady frames.

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Uint8 = uint32_t __attribute__((vector_size(32)));
using Ulong4 = uint64_t __attribute__((vector_size(32)));

// Eight frames in a row: the first one's position and the fraction parts of all eight, in
// the lanes of the order below.
struct EightFrames {
    uint64_t position;
    Uint8 fractions;
};

// The frames in the lanes: in order for the ramps, which mix them four by four; in pairs for
// the steady frames, (0, 1, 4, 5, 2, 3, 6, 7), in which unpacking each 128-bit half spreads
// frames 0 to 3 and 4 to 7 over their (left, right) pairs without a move across halves.
enum class LaneOrder { IN_ORDER, IN_PAIRS };

template <LaneOrder ORDER>
constexpr uint32_t lane_frame(int32_t lane)
{
    constexpr uint32_t PAIRED[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    return ORDER == LaneOrder::IN_ORDER ? uint32_t(lane) : PAIRED[lane];
}

template <LaneOrder ORDER>
inline EightFrames first_eight(uint64_t position, uint32_t fraction)
{
    const Uint8 frames = {lane_frame<ORDER>(0), lane_frame<ORDER>(1), lane_frame<ORDER>(2),
                          lane_frame<ORDER>(3), lane_frame<ORDER>(4), lane_frame<ORDER>(5),
                          lane_frame<ORDER>(6), lane_frame<ORDER>(7)};
    return {position, uint32_t(position) + frames * fraction};
}

// The interpolation of eight frames from their frames S0 and S1 (the one after) and their
// fraction parts.
[[gnu::always_inline]] inline Float8 interpolate_eight_lanes(Int8 s0, Int8 s1, Uint8 fractions)
{
    const Float8 x0 = __builtin_convertvector(s0, Float8);
    const Float8 x1 = __builtin_convertvector(s1, Float8);
    const Float8 w = __builtin_convertvector(Int8(fractions >> 1), Float8) * WEIGHT_UNIT;
    return x0 + w * (x1 - x0);
}

// Any eight frames: the frame pairs loaded one by one, as four frames load them.
template <LaneOrder ORDER>
[[gnu::always_inline]] inline Float8 interpolate8(const int16_t* data, const EightFrames& at,
                                                  const Stride& stride)
{
    const auto frame = [&](int32_t lane) {
        return whole_frames(at.position + lane_frame<ORDER>(lane) * stride.step);
    };
    const Int4 low = gather_pairs(data, frame(0), frame(1), frame(2), frame(3));
    const Int4 high = gather_pairs(data, frame(4), frame(5), frame(6), frame(7));
    const Int8 pairs = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    return interpolate_eight_lanes((pairs << 16) >> 16, pairs >> 16, at.fractions);
}

// Moving forward by at most 6/7 frame per frame, the eight frames and the ones after them lie
// within the eight frames from the first (the last one at most 6 frames on): one load of
// those and two permutations give every lane its frames, where those eight frames can be read
// (frames beyond the sample's end can be mixed, a reflection near its end leaving a position
// there).
constexpr uint64_t CLOSE_STEP_LIMIT = (uint64_t(6) << 32) / 7;
constexpr int32_t CLOSE_WINDOW_FRAMES = 8;

struct CloseOffsets {
    Ulong4 first;   // offsets of frames 0 to 3 from the first frame's start, 32.32
    Ulong4 second;  // of frames 4 to 7
};

// The frames in pairs (LaneOrder::IN_PAIRS): the whole parts of frames 0, 1, 4, 5 and 2, 3,
// 6, 7 are the high words of the offsets' sums, which one unpack within the halves picks.
[[gnu::always_inline]] inline Float8 interpolate8_close(const int16_t* data, const EightFrames& at,
                                                        const CloseOffsets& offsets)
{
    const uint64_t fraction = uint32_t(at.position);
    const Uint8 first = Uint8(fraction + offsets.first);
    const Uint8 second = Uint8(fraction + offsets.second);
    const __m256i lanes =
        __m256i(Int8(__builtin_shufflevector(first, second, 1, 3, 9, 11, 5, 7, 13, 15)));
    const __m256i window = _mm256_cvtepi16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + whole_frames(at.position))));
    const Int8 s0 = Int8(_mm256_permutevar8x32_epi32(window, lanes));
    const Int8 s1 =
        Int8(_mm256_permutevar8x32_epi32(window, _mm256_add_epi32(lanes, _mm256_set1_epi32(1))));
    return interpolate_eight_lanes(s0, s1, at.fractions);
}

// out (left, right) of eight frames in pairs + x x (gain left, gain right).
[[gnu::always_inline]] inline void add_eight_frames(float* out, Float8 x, Float8 gains)
{
    Float8 low;
    Float8 high;
    std::memcpy(&low, out, sizeof low);
    std::memcpy(&high, out + 8, sizeof high);
    low = low + __builtin_shufflevector(x, x, 0, 0, 1, 1, 4, 4, 5, 5) * gains;
    high = high + __builtin_shufflevector(x, x, 2, 2, 3, 3, 6, 6, 7, 7) * gains;
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 8, &high, sizeof high);
}

// Fixed gains, frames in pairs, eight frames at a time, the last few four at a time. Inlined
// into the walk of mix_steady_turns too, where what follows from the step and the gains alone
// can then be worked out once for all the segments of a call.
[[gnu::always_inline]] inline uint64_t mix_steady_by_eight(float* out, int32_t pairs,
                                                           const SampleCursor& cursor,
                                                           SteadyGains steady)
{
    if (pairs <= 0) return cursor.position;
    const int16_t* data = cursor.data;
    const int32_t readable_frames = cursor.readable_frames;
    const Stride stride = stride_of(cursor.advance);
    const uint64_t start = parity_position(cursor.position, cursor.advance);
    const Float8 gains = {steady.left, steady.right, steady.left, steady.right,
                          steady.left, steady.right, steady.left, steady.right};
    const uint32_t fraction = uint32_t(stride.step);
    EightFrames at = first_eight<LaneOrder::IN_PAIRS>(start, fraction);
    const uint32_t eight = 8 * fraction;
    int32_t frames = 2 * pairs;
    if (stride.step <= CLOSE_STEP_LIMIT) {
        const Ulong4 first = Ulong4{0, 1, 2, 3} * stride.step;
        const CloseOffsets offsets = {first, first + 4 * stride.step};
        for (; frames >= 8; frames -= 8) {
            const bool window_readable =
                whole_frames(at.position) + CLOSE_WINDOW_FRAMES <= readable_frames;
            add_eight_frames(out,
                             window_readable ? interpolate8_close(data, at, offsets)
                                             : interpolate8<LaneOrder::IN_PAIRS>(data, at, stride),
                             gains);
            at.position += 8 * stride.step;
            at.fractions += eight;
            out += 16;
        }
    }
    for (; frames >= 8; frames -= 8) {
        add_eight_frames(out, interpolate8<LaneOrder::IN_PAIRS>(data, at, stride), gains);
        at.position += 8 * stride.step;
        at.fractions += eight;
        out += 16;
    }
    return mix_steady_by_four(out, frames, data, first_four(at.position, stride), stride,
                              two_frame_gains(steady));
}

// Ramped frames.

// out (left, right) of eight frames + x x gains, as add_four_ramped_frames adds four: each
// frame spread over its (left, right) pair before it is widened, in place of moving the
// widened frames across halves. gains[q] holds the gains of frames 2q and 2q + 1.
[[gnu::always_inline]] inline void add_eight_ramped_frames(float* out, Float8 x,
                                                           const Double4 (&gains)[4])
{
    const __m128 halves[2] = {_mm256_castps256_ps128(__m256(x)),
                              _mm256_extractf128_ps(__m256(x), 1)};
    for (int q = 0; q < 4; ++q) {
        const __m128 half = halves[q / 2];
        const __m128 pair = q % 2 == 0 ? _mm_unpacklo_ps(half, half) : _mm_unpackhi_ps(half, half);
        const __m256d sum = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(out + 4 * ptrdiff_t{q})),
                                          _mm256_mul_pd(_mm256_cvtps_pd(pair), __m256d(gains[q])));
        _mm_storeu_ps(out + 4 * ptrdiff_t{q}, _mm256_cvtpd_ps(sum));
    }
}

inline uint64_t mix_ramped_exactly_by_eight(float* out, int32_t frame_count,
                                            const SampleCursor& cursor, const RampGains& ramp)
{
    const int16_t* data = cursor.data;
    add_ramped_frame(out, interpolate(data, cursor.position), ramp.start);
    const uint64_t position = advance_position(cursor.position, cursor.advance);
    const Stride stride = stride_of(cursor.advance);
    const Double2 steps = ramp.steps;
    // The gains of frames 1 to 8, then eight frames on in each round.
    Double4 lane_gains[4];
    set_lane_gains(lane_gains, ramp, 1);
    const Double4 eight_steps = {8.0 * steps[0], 8.0 * steps[1], 8.0 * steps[0], 8.0 * steps[1]};
    const uint32_t fraction = uint32_t(stride.step);
    EightFrames at = first_eight<LaneOrder::IN_ORDER>(position, fraction);
    int32_t i = 1;
    for (; i + 8 <= frame_count; i += 8) {
        const Float8 x = interpolate8<LaneOrder::IN_ORDER>(data, at, stride);
        add_eight_ramped_frames(out + 2 * ptrdiff_t{i}, x, lane_gains);
        for (Double4& gains : lane_gains) gains += eight_steps;
        at.position += 8 * stride.step;
        at.fractions += 8 * fraction;
    }
    RampLanes rest = {{lane_gains[0], lane_gains[1]}, steps};
    return mix_ramped_by_four(out + 2 * ptrdiff_t{i}, frame_count - i, data, at.position, stride,
                              rest);
}

// The conversion to 16-bit values.

inline void convert_pcm_values_by_sixteen(int16_t* pcm, const float* mix, int32_t values)
{
    const __m256 pcm_max = _mm256_set1_ps(PCM_MAX);
    const __m256 pcm_min = _mm256_set1_ps(PCM_MIN);
    const auto to_whole = [&](const float* from) {
        const __m256 value = _mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(from), pcm_max), pcm_min);
        return _mm256_cvtps_epi32(value);
    };
    // The pack works in each 128-bit half: quarters 0, 2, 1, 3 of it are the values in order.
    constexpr int QUARTERS_IN_ORDER = 0xD8;
    int32_t i = 0;
    for (; i + 16 <= values; i += 16) {
        const __m256i packed = _mm256_packs_epi32(to_whole(mix + i), to_whole(mix + i + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pcm + i),
                            _mm256_permute4x64_epi64(packed, QUARTERS_IN_ORDER));
    }
    convert_pcm_values(pcm + i, mix + i, values - i);
}

}  // namespace

template <>
const FrameLoops& loops_for<FrameLoops, InstructionSet::AVX2>()
{
    static const FrameLoops avx2 = {"avx2", mix_steady_by_eight,
                                    mix_steady_turns<mix_steady_by_eight>,
                                    mix_ramped_exactly_by_eight, convert_pcm_values_by_sixteen};
    return avx2;
}
