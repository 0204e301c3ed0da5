// Four lanes of single-precision values or 32-bit integers (the compiler's vector types).
// Each lane's arithmetic is the same IEEE operation as on a lone value, so four values
// worked side by side give exactly the results of one after another.
#pragma once

#include <cstdint>

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Uint4 = uint32_t __attribute__((vector_size(16)));
using Short8 = int16_t __attribute__((vector_size(16)));

// Two lanes: a frame's (left, right) pair, and its gains at double precision.
using Float2 = float __attribute__((vector_size(8)));
using Double2 = double __attribute__((vector_size(16)));
