// The software device's share of one intro frame, operation by operation, on the intro's own
// graphics set-up (init_graphics: the 800 x 600 back buffer, the page surface with the picture
// and the text, the scroll strip, the sprite sheet): the clear, the 400 scroller column copies,
// the page and logo copies, the tint batch (multiplicative, worst case: nothing under it is
// black), the sprite batch (additive), the whole render_frame with its Present; and two
// memcpys of the back buffer for scale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/frame.h"
#include "gfx/graphics_resources.h"
#include "gfx/scroller.h"
#include "platform/soft/soft_graphics.h"

namespace {

constexpr uint32_t WHITE = 0x00FFFFFF;

// The intro's set-up once, for every benchmark of the run; after a few hundred frames the
// scroll strip holds text.
void set_up_graphics()
{
    static const bool done = [] {
        prepare_effects();
        present_parameters = {};
        present_parameters.Windowed = 1;
        soft_allow_windowless_devices(true);  // Present goes to memory
        if (!init_graphics(nullptr, false)) {
            std::fprintf(stderr, "soft_device_bench: the graphics could not be set up\n");
            std::exit(1);
        }
        for (int frame = 0; frame < 300; ++frame) render_frame();
        return true;
    }();
    (void)done;
}

void clear()
{
    device->clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
}

void page_and_logo()
{
    device->stretch_rect(page_surface, &page_source_rect, back_buffer, &page_dest_rect, TEXF_NONE);
    device->stretch_rect(page_surface, &logo_source_rect, back_buffer, &logo_dest_rect, TEXF_NONE);
}

void BM_Clear(benchmark::State& state)
{
    set_up_graphics();
    for (auto _ : state) clear();
}
BENCHMARK(BM_Clear);

void BM_ScrollerColumns(benchmark::State& state)
{
    set_up_graphics();
    for (auto _ : state) place_scroller_columns();
}
BENCHMARK(BM_ScrollerColumns);

void BM_PageAndLogo(benchmark::State& state)
{
    set_up_graphics();
    for (auto _ : state) page_and_logo();
}
BENCHMARK(BM_PageAndLogo);

void BM_TintBatchOverWhite(benchmark::State& state)
{
    set_up_graphics();
    for (auto _ : state) {
        device->clear(0, nullptr, CLEAR_TARGET, WHITE, 1.0f, 0);
        device->begin_scene();
        draw_tint_batch();
        device->end_scene();
    }
}
BENCHMARK(BM_TintBatchOverWhite);

void BM_SpriteBatch(benchmark::State& state)
{
    set_up_graphics();
    for (auto _ : state) {
        device->begin_scene();
        draw_sprite_batch();
        device->end_scene();
    }
}
BENCHMARK(BM_SpriteBatch);

// The intro's whole frame: the device's calls in their order and the effects' steps between.
void BM_Frame(benchmark::State& state)
{
    set_up_graphics();
    for (auto _ : state) render_frame();
}
BENCHMARK(BM_Frame);

void BM_TwoBackBufferMemcpys(benchmark::State& state)
{
    std::vector<uint32_t> a(size_t{SCREEN_WIDTH} * SCREEN_HEIGHT, 1), b(a.size()), c(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        std::memcpy(c.data(), b.data(), a.size() * 4);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoBackBufferMemcpys);

}  // namespace
