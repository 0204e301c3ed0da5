// The software device's frames shown in the page's canvas. Present converts the frame into
// the canvas's byte order (R, G, B, A) and leaves it waiting; the message loop then gives the
// page's thread back until, at the animation frame where the frame is due, the page has put
// it into the canvas, as Present waits for the retrace on Windows. Frames keep the pace of a
// 60 Hz display (platform/frame_pacing.h): on a faster display a frame stays in the canvas for
// the animation frames until the next is due.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <wasm_simd128.h>

#include <vector>

#include "platform/frame_pacing.h"
#include "platform/soft/soft_graphics.h"
#include "platform/web/web_layer.h"

namespace {

constexpr double MS_PER_SECOND = 1000;

std::vector<uint32_t> canvas_pixels;
uint32_t frame_width = 0;
uint32_t frame_height = 0;
uint32_t frame_number = 0;
bool frame_waiting = false;
FramePacing pacing = frame_pacing(false);  // the page sees every animation frame

constexpr uint32_t PIXELS_PER_VECTOR = 4;

// 0x00RRGGBB to the little-endian bytes R, G, B and an opaque A.
uint32_t canvas_pixel(uint32_t pixel)
{
    return 0xFF000000u | ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

// canvas_pixel of a row, four pixels at a time: each pixel's bytes B, G, R, x become R, G, B
// and an opaque A.
void convert_row(const uint32_t* row, uint32_t width, uint32_t* out)
{
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    uint32_t x = 0;
    for (; x + PIXELS_PER_VECTOR <= width; x += PIXELS_PER_VECTOR) {
        const v128_t pixels = wasm_v128_load(row + x);
        const v128_t swapped = wasm_i8x16_shuffle(pixels, pixels, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8,
                                                  11, 14, 13, 12, 15);
        wasm_v128_store(out + x, wasm_v128_or(swapped, opaque));
    }
    for (; x < width; ++x) out[x] = canvas_pixel(row[x]);
}

}  // namespace

// Returns once the page has drawn the waiting frame or let it go.
EM_JS(void, web_wait_for_drawing, (), { Asyncify.handleSleep(introPage.whenDrawn); });

extern "C" {

// The pixels (width x height, 4 bytes each) of the frame to draw at the animation frame of
// this time (milliseconds), null when no frame waits or the one waiting is not yet due.
// The page asks at every animation frame.
EMSCRIPTEN_KEEPALIVE const uint32_t* web_frame_pixels(double animation_time)
{
    const double seconds = animation_time / MS_PER_SECOND;
    pacing_retrace_seen(&pacing, seconds);
    if (!frame_waiting) return nullptr;
    return pacing_frame_due(pacing, seconds) ? canvas_pixels.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE uint32_t web_frame_width()
{
    return frame_width;
}

EMSCRIPTEN_KEEPALIVE uint32_t web_frame_height()
{
    return frame_height;
}

// 1 for the device's first frame, counting on.
EMSCRIPTEN_KEEPALIVE uint32_t web_frame_number()
{
    return frame_number;
}

// The page has put the waiting frame into the canvas at the animation frame of this time.
EMSCRIPTEN_KEEPALIVE void web_frame_drawn(double animation_time)
{
    const double seconds = animation_time / MS_PER_SECOND;
    pacing_frame_shown(&pacing, seconds, seconds);
    release_waiting_frame();
}

}  // extern "C"

void release_waiting_frame()
{
    frame_waiting = false;
}

void wait_for_waiting_frame()
{
    if (frame_waiting && !page_hidden()) web_wait_for_drawing();
    frame_waiting = false;
}

void present_to_canvas(const SoftFrame& frame, void*)
{
    if (frame.pixels == nullptr || frame.window != canvas_window() || page_hidden()) return;
    canvas_pixels.resize(size_t{frame.width} * frame.height);
    for (uint32_t y = 0; y < frame.height; ++y) {
        const uint32_t* row = frame.pixels + size_t{y} * (static_cast<uint32_t>(frame.pitch) / 4);
        convert_row(row, frame.width, canvas_pixels.data() + size_t{y} * frame.width);
    }
    frame_width = frame.width;
    frame_height = frame.height;
    frame_number = frame.frame_number;
    frame_waiting = true;
}
