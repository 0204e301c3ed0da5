// The per-pixel loops of the software rasteriser: modulate and blend, on 0xAARRGGBB pixels
// taken as four bytes. Products of bytes are round(a × b / 255), sums saturate at 255.
#pragma once

#include <cstdint>

uint32_t modulate_pixel(uint32_t a, uint32_t b);

// target = target × factor per byte.
void multiply_into(uint32_t* target, const uint32_t* factors, int32_t count);
void multiply_into_constant(uint32_t* target, int32_t count, uint32_t factor);

// target = min(target + source, 255) per byte.
void add_into(uint32_t* target, const uint32_t* source, int32_t count);
void add_into_constant(uint32_t* target, int32_t count, uint32_t source);

// target = source × source factor + target × destination factor per colour channel, saturated;
// any pair of the supported factors (the X8R8G8B8 target reads as opaque, keeps no alpha).
void blend_generic(uint32_t* target, const uint32_t* source, int32_t count, uint32_t source_blend,
                   uint32_t destination_blend);
