// Every set of pixel loops that this processor runs gives the rule's pixels, at
// counts that leave the wide loops, the four-pixel loop and the one-by-one tail different
// shares of the run, and with runs of black that the multiplications skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/soft/soft_pixel_loops.h"

namespace {

constexpr int32_t COUNTS[] = {0, 1, 3, 4, 7, 8, 9, 12, 15, 16, 17, 31, 37, 256};

uint32_t per_byte(uint32_t a, uint32_t b, uint32_t (*rule)(uint32_t, uint32_t))
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= rule((a >> shift) & 0xFF, (b >> shift) & 0xFF) << shift;
    return result;
}

uint32_t product(uint32_t a, uint32_t b)
{
    return (a * b * 2 + 255) / 510;  // round(a × b / 255): no product of bytes is a half
}

uint32_t saturated_sum(uint32_t a, uint32_t b)
{
    return std::min(a + b, 255u);
}

// Random pixels with black ones in runs of several lengths, and the edge bytes 0 and 255.
std::vector<uint32_t> pixels(std::mt19937& random, size_t count)
{
    std::vector<uint32_t> values(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t kind = random() % 8;
        values[i] = kind < 3 ? 0 : kind == 3 ? 0xFFFFFFFFu : kind == 4 ? 0xFF00FF00u : random();
    }
    return values;
}

std::vector<const PixelLoops*> runnable_sets()
{
    std::vector<const PixelLoops*> sets;
    for (const PixelLoops* const* set = runnable_pixel_loops(); *set != nullptr; ++set)
        sets.push_back(*set);
    return sets;
}

TEST(PixelLoops, EveryRunnableSetFollowsTheByteRules)
{
    std::mt19937 random(7);
    for (const PixelLoops* set : runnable_sets()) {
        for (const int32_t count : COUNTS) {
            const auto size = size_t(count) + 1;  // one pixel past the run stays as it is
            const std::vector<uint32_t> target = pixels(random, size);
            const std::vector<uint32_t> source = pixels(random, size);
            const uint32_t constant = source[0] | 0x00010203u;
            const auto expect = [&](const char* loop, uint32_t (*rule)(uint32_t, uint32_t),
                                    bool constant_source, const std::vector<uint32_t>& got) {
                for (size_t i = 0; i < size; ++i) {
                    const uint32_t s = constant_source ? constant : source[i];
                    const uint32_t want =
                        i < size_t(count) ? per_byte(target[i], s, rule) : target[i];
                    ASSERT_EQ(got[i], want)
                        << set->name << " " << loop << ", " << count << " pixels, pixel " << i;
                }
            };
            std::vector<uint32_t> out = target;
            set->multiply_into(out.data(), source.data(), count);
            expect("multiply_into", product, false, out);
            out = target;
            set->multiply_into_constant(out.data(), count, constant);
            expect("multiply_into_constant", product, true, out);
            out = target;
            set->add_into(out.data(), source.data(), count);
            expect("add_into", saturated_sum, false, out);
            out = target;
            set->add_into_constant(out.data(), count, constant);
            expect("add_into_constant", saturated_sum, true, out);
        }
    }
}

// Levels rising and falling across the whole range, and a flat one.
TEST(PixelLoops, EveryRunnableSetWritesTheRunsLevels)
{
    constexpr uint32_t HALF = 1u << 15;
    constexpr int32_t MOST = 256;
    const ColourRun run = {HALF, (255u << 16) + HALF, (77u << 16) + HALF, 0xFF00u, 0u - 0xFF00u, 0};
    for (const PixelLoops* set : runnable_sets()) {
        for (const int32_t count : COUNTS) {
            std::vector<uint32_t> out(size_t{MOST} + 1, 0x12345678u);
            set->colour_run(out.data(), count, run, 0xFF000000u);
            for (int32_t i = 0; i <= MOST; ++i) {
                const auto step = static_cast<uint32_t>(i);
                const uint32_t want =
                    i < count ? 0xFF000000u | ((run.red + run.red_step * step) >> 16) << 16 |
                                    ((run.green + run.green_step * step) >> 16) << 8 |
                                    (run.blue + run.blue_step * step) >> 16
                              : 0x12345678u;
                ASSERT_EQ(out[size_t(i)], want)
                    << set->name << ", " << count << " pixels, pixel " << i;
            }
        }
    }
}

}  // namespace
