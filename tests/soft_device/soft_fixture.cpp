/*
 * Runs each test on a software device of its own that draws into memory, and moves pixels in and
 * out of it through locked surfaces. The fixture creates the device with one vertex buffer bound
 * for good; draw_fan refills that buffer and draws it in a scene, and the result is read back by
 * locking the back buffer. Blending state and pixels carry over from one draw to the next within a
 * test. TearDown then releases everything and checks that no object is left alive.
 */
#include "soft_fixture.h"

#include <cstring>

#include "platform/soft/soft_graphics.h"
#include "support/live_objects_printer.h"

namespace {

// The devices of these tests have no window: they present into memory.
class WindowlessDevices : public ::testing::Environment {
    void SetUp() override { soft_allow_windowless_devices(true); }
};

// Registered during static initialisation, before the tests run, so its SetUp precedes the first
// device. GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const windowless_devices =
    ::testing::AddGlobalTestEnvironment(new WindowlessDevices);

}  // namespace

TestVertex vertex(float x, float y, uint32_t diffuse, float u, float v)
{
    // An rhw of 1 at every vertex means no perspective, so colours and texture coordinates vary
    // linearly across the screen.
    return {x, y, 1.0f, 1.0f, diffuse, u, v};
}

PresentParameters present_parameters(uint32_t width, uint32_t height)
{
    PresentParameters parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = FORMAT_X8R8G8B8;
    parameters.SwapEffect = SWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    // read_surface locks the back buffer, which needs this flag.
    parameters.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    parameters.PresentationInterval = PRESENT_INTERVAL_ONE;
    return parameters;
}

Pixels read_surface(Surface* surface, int32_t width, int32_t height)
{
    Pixels pixels{width, height, std::vector<uint32_t>(size_t(width) * height)};
    LockedRect locked{};
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function.
    EXPECT_EQ(surface->lock_rect(&locked, nullptr, 0), DEVICE_OK);
    const auto* rows = static_cast<const uint32_t*>(locked.pBits);
    // Pitch is in bytes, hence the division by 4 to step in pixels. Copying row by row leaves out
    // the padding.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&pixels.values[size_t(y) * width], rows + size_t(y) * (locked.Pitch / 4),
                    size_t(width) * 4);
    surface->unlock_rect();
    return pixels;
}

void write_surface(Surface* surface, int32_t width, int32_t height,
                   uint32_t (*colour)(int32_t x, int32_t y))
{
    LockedRect locked{};
    ASSERT_EQ(surface->lock_rect(&locked, nullptr, 0), DEVICE_OK);
    auto* rows = static_cast<uint32_t*>(locked.pBits);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) rows[size_t(y) * (locked.Pitch / 4) + x] = colour(x, y);
    }
    surface->unlock_rect();
}

void SoftDeviceTest::create(uint32_t back_width, uint32_t back_height)
{
    width = static_cast<int32_t>(back_width);
    height = static_cast<int32_t>(back_height);
    direct3d = direct3d_create(SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    PresentParameters parameters = present_parameters(back_width, back_height);
    ASSERT_EQ(direct3d->create_device(ADAPTER_DEFAULT, DEVTYPE_HAL, nullptr,
                                      CREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
              DEVICE_OK);
    ASSERT_EQ(device->get_back_buffer(0, 0, BACKBUFFER_TYPE_MONO, &back_buffer), DEVICE_OK);
    ASSERT_EQ(device->create_vertex_buffer(TEST_VERTICES * sizeof(TestVertex), USAGE_WRITEONLY,
                                           TEST_VERTEX_FVF, POOL_MANAGED, &vertex_buffer),
              DEVICE_OK);
    device->set_stream_source(0, vertex_buffer, 0, sizeof(TestVertex));
    device->set_fvf(TEST_VERTEX_FVF);
    // Blending stays on with factors ONE and ZERO, which store the source unchanged. A test can
    // then switch to another blend with set_blend alone.
    device->set_render_state(RS_ALPHABLENDENABLE, 1);
    set_blend(BLEND_ONE, BLEND_ZERO);
    // Tests expect 0 wherever nothing was drawn.
    device->clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
}

void SoftDeviceTest::TearDown()
{
    if (device == nullptr) return;
    // The order matters: the texture is unbound first and the child objects go before the device,
    // so that the last releases of the device and of direct3d can return a count of 0.
    device->set_texture(0, nullptr);
    for (Texture* texture : textures) texture->release();
    if (vertex_buffer) vertex_buffer->release();
    if (back_buffer) back_buffer->release();
    EXPECT_EQ(device->release(), 0u);
    EXPECT_EQ(direct3d->release(), 0u);
    EXPECT_EQ(soft_live_objects(), SoftLiveObjects{}) << "left over by the test";
}

void SoftDeviceTest::draw_fan(const std::vector<TestVertex>& vertices)
{
    // The fan must fit the 64 vertices of the buffer. It also needs at least three, as the
    // triangle count is the size less 2: ten vertices make eight triangles.
    ASSERT_LE(vertices.size(), TEST_VERTICES);
    void* data = nullptr;
    ASSERT_EQ(vertex_buffer->lock(0, 0, &data, 0), DEVICE_OK);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(TestVertex));
    vertex_buffer->unlock();
    ASSERT_EQ(device->begin_scene(), DEVICE_OK);
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, 0, static_cast<uint32_t>(vertices.size() - 2)),
              DEVICE_OK);
    ASSERT_EQ(device->end_scene(), DEVICE_OK);
}

void SoftDeviceTest::set_blend(uint32_t source, uint32_t destination)
{
    device->set_render_state(RS_SRCBLEND, source);
    device->set_render_state(RS_DESTBLEND, destination);
}

Texture* SoftDeviceTest::make_texture(uint32_t texture_width, uint32_t texture_height,
                                      const std::vector<uint32_t>& texels)
{
    Texture* texture = nullptr;
    EXPECT_EQ(device->create_texture(texture_width, texture_height, 1, 0, FORMAT_A8R8G8B8,
                                     POOL_MANAGED, &texture),
              DEVICE_OK);
    LockedRect locked{};
    EXPECT_EQ(texture->lock_rect(0, &locked, nullptr, 0), DEVICE_OK);
    // Insists on padded rows, so that code taking the width for the pitch would show up as wrong
    // texels.
    EXPECT_NE(locked.Pitch, static_cast<int32_t>(texture_width * 4));
    auto* rows = static_cast<uint32_t*>(locked.pBits);
    for (uint32_t y = 0; y < texture_height; ++y) {
        for (uint32_t x = 0; x < texture_width; ++x)
            rows[size_t(y) * (locked.Pitch / 4) + x] = texels[size_t(y) * texture_width + x];
    }
    texture->unlock_rect(0);
    // The fixture keeps the reference and releases it in TearDown, so callers must not release the
    // texture themselves.
    textures.push_back(texture);
    return texture;
}
