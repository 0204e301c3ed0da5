// The software device's share of one intro frame, operation by operation, on an 800 x 600
// back buffer: the clear, the 400 scroller column copies, the page and logo copies, the tint
// batch (multiplicative, worst case: nothing under it is black), the sprite batch (additive)
// and Present; and two memcpys of the back buffer for scale.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics_device.h"
#include "platform/soft/soft_graphics.h"

namespace {

struct BenchVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

constexpr uint32_t BENCH_FVF = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;
constexpr int32_t WIDTH = 800;
constexpr int32_t HEIGHT = 600;
constexpr uint32_t WHITE = 0x00FFFFFF;

struct Scene {
    Direct3D* direct3d = nullptr;
    GraphicsDevice* device = nullptr;
    Surface* back_buffer = nullptr;
    Surface* strip = nullptr;
    Surface* page = nullptr;
    Texture* sprite_texture = nullptr;
    Texture* white_texture = nullptr;
    VertexBuffer* vertex_buffer = nullptr;
    std::vector<BenchVertex> tints;
    std::vector<BenchVertex> sprites;
};

void quad(std::vector<BenchVertex>* out, float left, float top, float right, float bottom,
          uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float u0 = 0, float u1 = 1,
          float v1 = 1)
{
    out->push_back({left, top, 1, 1, c0, u0, 0});
    out->push_back({right, top, 1, 1, c1, u1, 0});
    out->push_back({right, bottom, 1, 1, c2, u1, v1});
    out->push_back({left, bottom, 1, 1, c3, u0, v1});
}

template <typename Fill>
void fill_pixels(void* bits, int32_t pitch, int32_t width, int32_t height, Fill colour)
{
    auto* rows = static_cast<uint32_t*>(bits);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) rows[y * (pitch / 4) + x] = colour(x, y);
    }
}

// Text-like content: strokes of ink on black.
uint32_t ink(int32_t x, int32_t y)
{
    return ((x / 3 + y / 5) % 4 == 0) ? 0x00C0C0C0 : 0;
}

Scene& scene()
{
    static Scene s = [] {
        Scene made;
        soft_allow_windowless_devices(true);  // Present goes to memory
        made.direct3d = direct3d_create(SDK_VERSION);
        PresentParameters parameters{};
        parameters.BackBufferWidth = WIDTH;
        parameters.BackBufferHeight = HEIGHT;
        parameters.BackBufferFormat = FORMAT_X8R8G8B8;
        parameters.SwapEffect = SWAPEFFECT_DISCARD;
        parameters.Windowed = 1;
        parameters.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
        parameters.PresentationInterval = PRESENT_INTERVAL_ONE;
        made.direct3d->create_device(ADAPTER_DEFAULT, DEVTYPE_HAL, nullptr,
                                     CREATE_HARDWARE_VERTEXPROCESSING, &parameters, &made.device);
        GraphicsDevice* device = made.device;
        device->create_offscreen_plain_surface(840, 30, FORMAT_X8R8G8B8, POOL_SYSTEMMEM,
                                               &made.strip);
        device->create_offscreen_plain_surface(800, 630, FORMAT_X8R8G8B8, POOL_DEFAULT, &made.page);
        device->create_texture(128, 128, 1, 0, FORMAT_A8R8G8B8, POOL_MANAGED, &made.sprite_texture);
        device->create_texture(64, 64, 1, 0, FORMAT_A8R8G8B8, POOL_MANAGED, &made.white_texture);
        device->get_back_buffer(0, 0, BACKBUFFER_TYPE_MONO, &made.back_buffer);
        device->create_vertex_buffer(3360, USAGE_WRITEONLY, BENCH_FVF, POOL_MANAGED,
                                     &made.vertex_buffer);
        LockedRect locked{};
        made.strip->lock_rect(&locked, nullptr, 0);
        fill_pixels(locked.pBits, locked.Pitch, 840, 30,
                    [](int32_t x, int32_t y) { return ink(x, y) ? WHITE : 0; });
        made.strip->unlock_rect();
        made.page->lock_rect(&locked, nullptr, 0);
        fill_pixels(locked.pBits, locked.Pitch, 800, 630, ink);
        made.page->unlock_rect();
        made.sprite_texture->lock_rect(0, &locked, nullptr, 0);
        fill_pixels(locked.pBits, locked.Pitch, 128, 128, [](int32_t x, int32_t y) {
            const double r = std::hypot(x % 32 - 15.5, y % 32 - 15.5);
            return r > 10 && r < 14 ? 0x00406080u : 0u;
        });
        made.sprite_texture->unlock_rect(0);
        made.white_texture->lock_rect(0, &locked, nullptr, 0);
        fill_pixels(locked.pBits, locked.Pitch, 64, 64, [](int32_t, int32_t) { return WHITE; });
        made.white_texture->unlock_rect(0);
        device->set_stream_source(0, made.vertex_buffer, 0, sizeof(BenchVertex));
        device->set_fvf(BENCH_FVF);
        device->set_render_state(RS_ALPHABLENDENABLE, 1);

        quad(&made.tints, 10, 220, 790, 335, WHITE, 0x00FF00FF, WHITE, 0x00FF00FF);
        quad(&made.tints, 0, 360, 800, 430, WHITE, WHITE, 0x00FF0066, 0x00FF0066);
        quad(&made.tints, 0, 430, 800, 500, 0x00FF0066, 0x00FF0066, 0x00AA00FF, 0x00AA00FF);
        quad(&made.tints, 0, 500, 800, 580, 0x00AA00FF, 0x00AA00FF, WHITE, WHITE);
        for (int32_t q = 0; q < 30; ++q) {
            const float x = static_cast<float>((q * 263) % 768);
            const float y = static_cast<float>(222 + (q * 97) % 336);
            const float u = static_cast<float>(q / 10) * 0.25f;
            quad(&made.sprites, x, y, x + 32, y + 32, WHITE, WHITE, WHITE, WHITE, u, u + 0.25f,
                 0.25f);
        }
        return made;
    }();
    return s;
}

void draw_batch(Scene& s, const std::vector<BenchVertex>& vertices, Texture* texture,
                uint32_t source_blend, uint32_t destination_blend)
{
    s.device->set_render_state(RS_SRCBLEND, source_blend);
    s.device->set_render_state(RS_DESTBLEND, destination_blend);
    s.device->set_texture(0, texture);
    void* data = nullptr;
    s.vertex_buffer->lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(BenchVertex));
    s.vertex_buffer->unlock();
    for (uint32_t start = 0; start < vertices.size(); start += 4)
        s.device->draw_primitive(PT_TRIANGLEFAN, start, 2);
}

void clear(Scene& s)
{
    s.device->clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
}

void scroller_columns(Scene& s)
{
    for (int32_t b = 0; b < 800; b += 2) {
        const Rect column{b, 0, b + 2, 30};
        const Point at{b, static_cast<int32_t>(std::sin(b * 0.0085) * 90.0 + 455.0)};
        s.device->update_surface(s.strip, &column, s.back_buffer, &at);
    }
}

void page_and_logo(Scene& s)
{
    const Rect page_source{0, 240, 800, 335};
    const Rect page_dest{0, 220, 800, 315};
    const Rect logo_source{0, 0, 512, 180};
    const Rect logo_dest{140, 15, 652, 185};
    s.device->stretch_rect(s.page, &page_source, s.back_buffer, &page_dest, TEXF_NONE);
    s.device->stretch_rect(s.page, &logo_source, s.back_buffer, &logo_dest, TEXF_NONE);
}

void BM_Clear(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) clear(s);
}
BENCHMARK(BM_Clear);

void BM_ScrollerColumns(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) scroller_columns(s);
}
BENCHMARK(BM_ScrollerColumns);

void BM_PageAndLogo(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) page_and_logo(s);
}
BENCHMARK(BM_PageAndLogo);

void BM_TintBatchOverWhite(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.device->clear(0, nullptr, CLEAR_TARGET, WHITE, 1.0f, 0);
        s.device->begin_scene();
        draw_batch(s, s.tints, s.white_texture, BLEND_DESTCOLOR, BLEND_ZERO);
        s.device->end_scene();
    }
}
BENCHMARK(BM_TintBatchOverWhite);

void BM_SpriteBatch(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.device->begin_scene();
        draw_batch(s, s.sprites, s.sprite_texture, BLEND_ONE, BLEND_ONE);
        s.device->end_scene();
    }
}
BENCHMARK(BM_SpriteBatch);

// The device's calls of a whole frame in their order, on text-like content.
void BM_Frame(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        clear(s);
        scroller_columns(s);
        page_and_logo(s);
        s.device->begin_scene();
        draw_batch(s, s.tints, s.white_texture, BLEND_DESTCOLOR, BLEND_ZERO);
        draw_batch(s, s.sprites, s.sprite_texture, BLEND_ONE, BLEND_ONE);
        s.device->end_scene();
        LockedRect locked{};
        s.back_buffer->lock_rect(&locked, nullptr, 0);
        s.back_buffer->unlock_rect();
        s.device->present();
    }
}
BENCHMARK(BM_Frame);

void BM_TwoBackBufferMemcpys(benchmark::State& state)
{
    std::vector<uint32_t> a(size_t{WIDTH} * HEIGHT, 1), b(a.size()), c(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        std::memcpy(c.data(), b.data(), a.size() * 4);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoBackBufferMemcpys);

}  // namespace
