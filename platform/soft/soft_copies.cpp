// Pixel copies of the software device: Clear, UpdateSurface, StretchRect and the GDI BitBlt.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/soft/soft_device.h"

namespace {

constexpr uint32_t COLOUR_MASK = 0x00FFFFFFu;  // X8R8G8B8 keeps no alpha
constexpr uint32_t ALPHA_OPAQUE = 0xFF000000u;

// Source column of each destination column of a stretched copy.
int32_t stretch_columns[MAX_SURFACE_SIZE];

uint32_t* pixel_at(PixelArray& array, int32_t x, int32_t y)
{
    return array.pixels.data() + size_t{static_cast<uint32_t>(y)} * array.pitch +
           static_cast<uint32_t>(x);
}

Rect whole_rect(const PixelArray& array)
{
    return {0, 0, static_cast<int32_t>(array.width), static_cast<int32_t>(array.height)};
}

bool rects_overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Nearest source pixel of destination pixel i when `source` pixels span `destination` ones:
// the one under the destination pixel's centre; a centre on a boundary takes the later pixel.
int32_t nearest_source(int32_t i, int32_t source, int32_t destination)
{
    return static_cast<int32_t>((int64_t{2} * i + 1) * source / (int64_t{2} * destination));
}

// Rows of a few pixels (the scroller copies 2-pixel columns) are cheaper copied in place than
// through a call.
constexpr int32_t SHORT_ROW = 8;

void copy_pixels(uint32_t* out, const uint32_t* in, int32_t count)
{
    if (count > SHORT_ROW) {
        std::memcpy(out, in, size_t{static_cast<uint32_t>(count)} * 4);
        return;
    }
    for (int32_t i = 0; i < count; ++i) out[i] = in[i];
}

// The clear is a frame's largest single write. Four stores per pass: a loop of one store per
// pass ran at half the speed or full speed depending on where the linker placed it.
void fill_pixels(uint32_t* out, size_t count, uint32_t value)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int32_t>(value));
    for (; i + 16 <= count; i += 16) {
        auto* block = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(block, four);
        _mm_storeu_si128(block + 1, four);
        _mm_storeu_si128(block + 2, four);
        _mm_storeu_si128(block + 3, four);
    }
#endif
    std::fill(out + i, out + count, value);
}

uint32_t convert_pixel(uint32_t pixel, uint32_t destination_format)
{
    return destination_format == FORMAT_X8R8G8B8 ? pixel & COLOUR_MASK : pixel | ALPHA_OPAQUE;
}

}  // namespace

DeviceResult SoftDevice::clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour,
                               float, uint32_t)
{
    // There is no depth or stencil buffer to clear.
    if ((count == 0) != (rects == nullptr) || flags != CLEAR_TARGET) return DEVICE_INVALID_CALL;
    if (cooperative_level != DEVICE_OK) return DEVICE_OK;
    PixelArray& target = back_buffer->array;
    const uint32_t value = colour & COLOUR_MASK;
    if (count == 0) {
        fill_pixels(target.pixels.data(), target.pixels.size(), value);
        return DEVICE_OK;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t left = std::max(rects[i].left, 0);
        const int32_t top = std::max(rects[i].top, 0);
        const int32_t right = std::min(rects[i].right, static_cast<int32_t>(target.width));
        const int32_t bottom = std::min(rects[i].bottom, static_cast<int32_t>(target.height));
        for (int32_t y = top; y < bottom && left < right; ++y)
            fill_pixels(pixel_at(target, left, y), static_cast<size_t>(right - left), value);
    }
    return DEVICE_OK;
}

// A system-memory rectangle copied unchanged into a default-pool surface. Rectangles that do
// not lie wholly inside both surfaces are refused, as on Windows.
DeviceResult SoftDevice::update_surface(Surface* source, const Rect* source_rect,
                                        Surface* destination, const Point* destination_point)
{
    auto* from = static_cast<SoftSurface*>(source);
    auto* to = static_cast<SoftSurface*>(destination);
    if (from == nullptr || to == nullptr || from->pool != POOL_SYSTEMMEM ||
        to->pool != POOL_DEFAULT || from->format != to->format || from->locked || to->locked)
        return DEVICE_INVALID_CALL;
    const Rect area = source_rect ? *source_rect : whole_rect(from->array);
    if (!rect_inside(area, from->array.width, from->array.height)) return DEVICE_INVALID_CALL;
    const Point at = destination_point ? *destination_point : Point{0, 0};
    const int32_t width = area.right - area.left;
    const int32_t height = area.bottom - area.top;
    const bool fits = at.x >= 0 && at.y >= 0 && int64_t{at.x} + width <= to->array.width &&
                      int64_t{at.y} + height <= to->array.height;
    if (!fits) return DEVICE_INVALID_CALL;
    if (cooperative_level != DEVICE_OK) return DEVICE_OK;
    for (int32_t row = 0; row < height; ++row)
        copy_pixels(pixel_at(to->array, at.x, at.y + row),
                    pixel_at(from->array, area.left, area.top + row), width);
    return DEVICE_OK;
}

// Between default-pool surfaces, unscaled or with nearest-pixel scaling (no filtering).
DeviceResult SoftDevice::stretch_rect(Surface* source, const Rect* source_rect,
                                      Surface* destination, const Rect* destination_rect,
                                      uint32_t filter)
{
    auto* from = static_cast<SoftSurface*>(source);
    auto* to = static_cast<SoftSurface*>(destination);
    if (from == nullptr || to == nullptr || (filter != TEXF_NONE && filter != TEXF_POINT) ||
        from->pool != POOL_DEFAULT || to->pool != POOL_DEFAULT || from->locked || to->locked)
        return DEVICE_INVALID_CALL;
    const Rect from_area = source_rect ? *source_rect : whole_rect(from->array);
    const Rect to_area = destination_rect ? *destination_rect : whole_rect(to->array);
    if (!rect_inside(from_area, from->array.width, from->array.height) ||
        !rect_inside(to_area, to->array.width, to->array.height) ||
        (from == to && rects_overlap(from_area, to_area)))
        return DEVICE_INVALID_CALL;
    if (cooperative_level != DEVICE_OK) return DEVICE_OK;

    const int32_t source_width = from_area.right - from_area.left;
    const int32_t source_height = from_area.bottom - from_area.top;
    const int32_t width = to_area.right - to_area.left;
    const int32_t height = to_area.bottom - to_area.top;
    const bool plain_rows = source_width == width && from->format == to->format;
    if (!plain_rows) {
        for (int32_t x = 0; x < width; ++x)
            stretch_columns[x] = from_area.left + nearest_source(x, source_width, width);
    }
    for (int32_t y = 0; y < height; ++y) {
        const int32_t source_y = from_area.top + nearest_source(y, source_height, height);
        uint32_t* out = pixel_at(to->array, to_area.left, to_area.top + y);
        if (plain_rows) {
            copy_pixels(out, pixel_at(from->array, from_area.left, source_y), width);
            continue;
        }
        const uint32_t* row = pixel_at(from->array, 0, source_y);
        if (from->format == to->format) {
            for (int32_t x = 0; x < width; ++x) out[x] = row[stretch_columns[x]];
        } else {
            for (int32_t x = 0; x < width; ++x)
                out[x] = convert_pixel(row[stretch_columns[x]], to->format);
        }
    }
    return DEVICE_OK;
}

// SRCCOPY between two contexts, which may be the same one with overlapping rectangles: the
// copy behaves as if the source were read completely before anything is written. The
// rectangles are clipped to both surfaces; destination pixels without a source pixel keep
// their value.
bool bit_blt(DeviceContext* destination, int32_t x, int32_t y, int32_t width, int32_t height,
             DeviceContext* source, int32_t source_x, int32_t source_y, uint32_t rop)
{
    if (destination == nullptr || source == nullptr || rop != ROP_SRCCOPY) return false;
    if (width <= 0 || height <= 0) return true;
    PixelArray& to = destination->surface->array;
    PixelArray& from = source->surface->array;
    int64_t to_x = x, to_y = y, from_x = source_x, from_y = source_y;
    int64_t columns = width, rows = height;
    // Cut away the parts that lie left of or above either surface, then those beyond them.
    const int64_t skip_x = std::max({int64_t{0}, -to_x, -from_x});
    const int64_t skip_y = std::max({int64_t{0}, -to_y, -from_y});
    to_x += skip_x, from_x += skip_x, columns -= skip_x;
    to_y += skip_y, from_y += skip_y, rows -= skip_y;
    columns = std::min({columns, int64_t{to.width} - to_x, int64_t{from.width} - from_x});
    rows = std::min({rows, int64_t{to.height} - to_y, int64_t{from.height} - from_y});
    if (columns <= 0 || rows <= 0) return true;

    const size_t row_bytes = static_cast<size_t>(columns) * 4;
    // Moving down within one surface: copy the bottom row first so no source row is overwritten
    // before it is read. Within a row memmove handles the overlap.
    const bool bottom_up = &to == &from && to_y > from_y;
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t row = bottom_up ? rows - 1 - i : i;
        std::memmove(
            pixel_at(to, static_cast<int32_t>(to_x), static_cast<int32_t>(to_y + row)),
            pixel_at(from, static_cast<int32_t>(from_x), static_cast<int32_t>(from_y + row)),
            row_bytes);
    }
    return true;
}
