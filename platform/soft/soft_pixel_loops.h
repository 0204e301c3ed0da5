// The per-pixel loops of the software rasteriser: modulate and blend, on 0xAARRGGBB pixels
// taken as four bytes. Products of bytes are round(a × b / 255), sums saturate at 255.
#pragma once

#include <cstdint>

#include "platform/instruction_sets.h"

uint32_t modulate_pixel(uint32_t a, uint32_t b);

// Colour levels along a run in 16.16, half a level added so that the integer part is the
// rounded level; every level of the run lies within 0 .. 255.5, so 32-bit sums are exact.
struct ColourRun {
    uint32_t red, green, blue;
    uint32_t red_step, green_step, blue_step;
};

// The loops over a run of pixels. This build may hold them more than once, built for
// different processors (AVX2 where the build targets x86-64 machines that may have it); every
// set gives the same pixels, all of them exact integer arithmetic.
struct PixelLoops {
    const char* name;
    // target = target × factor per byte.
    void (*multiply_into)(uint32_t* target, const uint32_t* factors, int32_t count);
    void (*multiply_into_constant)(uint32_t* target, int32_t count, uint32_t factor);
    // target = min(target + source, 255) per byte.
    void (*add_into)(uint32_t* target, const uint32_t* source, int32_t count);
    void (*add_into_constant)(uint32_t* target, int32_t count, uint32_t source);
    // out = alpha | the run's levels as red, green and blue bytes, one pixel per step.
    void (*colour_run)(uint32_t* out, int32_t count, const ColourRun& run, uint32_t alpha);
};

template <>
const PixelLoops& loops_for<PixelLoops, InstructionSet::BASELINE>();
template <>
const PixelLoops& loops_for<PixelLoops, InstructionSet::AVX2>();  // in builds that hold AVX2

// The sets that this processor runs, the fastest first, up to a null.
const PixelLoops* const* runnable_pixel_loops();

// The set that the rasteriser uses: the fastest runnable one unless use_pixel_loops chose
// another (the tests and benchmarks compare them).
const PixelLoops& pixel_loops();
void use_pixel_loops(const PixelLoops* loops);

// target = source × source factor + target × destination factor per colour channel, saturated;
// any pair of the supported factors (the X8R8G8B8 target reads as opaque, keeps no alpha).
void blend_generic(uint32_t* target, const uint32_t* source, int32_t count, uint32_t source_blend,
                   uint32_t destination_blend);
