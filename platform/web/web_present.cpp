// The software device's frames shown in the page's canvas. Present converts the frame into
// the canvas's byte order (R, G, B, A) and waits; at its next animation frame the page takes
// the frame, puts it into the canvas and lets Present return. One frame is thus shown per
// animation frame of the browser, as Present waits for the retrace on Windows.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <vector>

#include "platform/soft/soft_graphics.h"
#include "platform/web/web_layer.h"

namespace {

constexpr uint32_t FRAME_TAKEN = 0;
constexpr uint32_t FRAME_WAITING = 1;
constexpr double WAIT_SLICE_MS = 100;  // a waiting Present looks at the page's visibility

std::vector<uint32_t> canvas_pixels;
uint32_t frame_width = 0;
uint32_t frame_height = 0;
uint32_t frame_number = 0;
std::atomic<uint32_t> frame_state{FRAME_TAKEN};

// 0x00RRGGBB to the little-endian bytes R, G, B and an opaque A.
uint32_t canvas_pixel(uint32_t pixel)
{
    return 0xFF000000u | ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

}  // namespace

extern "C" {

// The waiting frame's pixels (width x height, 4 bytes each), null when no frame waits.
EMSCRIPTEN_KEEPALIVE const uint32_t* web_frame_pixels()
{
    return frame_state.load(std::memory_order_acquire) == FRAME_WAITING ? canvas_pixels.data()
                                                                        : nullptr;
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

// The page has put the waiting frame into the canvas.
EMSCRIPTEN_KEEPALIVE void web_frame_drawn()
{
    release_waiting_frame();
}

}  // extern "C"

void release_waiting_frame()
{
    frame_state.store(FRAME_TAKEN, std::memory_order_release);
    emscripten_futex_wake(&frame_state, 1);
}

void present_to_canvas(const SoftFrame& frame, void*)
{
    if (frame.pixels == nullptr || frame.window != canvas_window() || page_hidden()) return;
    canvas_pixels.resize(size_t{frame.width} * frame.height);
    uint32_t* out = canvas_pixels.data();
    for (uint32_t y = 0; y < frame.height; ++y) {
        const uint32_t* row = frame.pixels + size_t{y} * (static_cast<uint32_t>(frame.pitch) / 4);
        for (uint32_t x = 0; x < frame.width; ++x) *out++ = canvas_pixel(row[x]);
    }
    frame_width = frame.width;
    frame_height = frame.height;
    frame_number = frame.frame_number;
    frame_state.store(FRAME_WAITING, std::memory_order_release);
    while (frame_state.load(std::memory_order_acquire) == FRAME_WAITING && !page_hidden()) {
        emscripten_futex_wait(&frame_state, FRAME_WAITING, WAIT_SLICE_MS);
    }
    frame_state.store(FRAME_TAKEN, std::memory_order_relaxed);
}
