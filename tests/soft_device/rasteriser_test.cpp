// Triangle rules of the software device: coverage, culling, interpolation at pixel centres,
// texture sampling, texture stage 0 and blending.
#include <cmath>

#include "soft_fixture.h"
#include "support/case_name.h"

namespace {

using case_printing::PrintTo;

constexpr uint32_t ONE_STEP = 0x00010101;  // added once per covering triangle
constexpr uint32_t BLEND_INVSRCCOLOR_VALUE = 4;

// Pixel centres lie on whole coordinates and the bounds are inclusive. An offset of 0.5 puts the
// 32-wide rectangle at 0.5 to 32.5, so it covers columns 1 to 32. An offset of 2 puts it at 2 to
// 34, and column 34 drops out because its centre is on the right edge.
struct MeshCase {
    const char* name;
    float offset_x, offset_y;
    int32_t first_x, first_y, last_x, last_y;  // pixels whose centres the outer rectangle covers
};

// A 32 × 24 rectangle cut into four convex quads around an inner vertex, with seams at
// several slopes that run through pixel centres.
std::vector<std::vector<TestVertex>> mesh_quads(float dx, float dy)
{
    // Each quad lists its corners clockwise on the screen, so the default culling keeps it.
    // Neighbours name the same two end points for a shared edge, but in opposite directions, which
    // lets the test see whether exactly one side takes the centres on it.
    const auto at = [dx, dy](float x, float y) { return vertex(x + dx, y + dy, ONE_STEP); };
    return {{at(0, 0), at(12, 0), at(20, 10), at(0, 6)},
            {at(12, 0), at(32, 0), at(32, 16), at(20, 10)},
            {at(20, 10), at(32, 16), at(32, 24), at(8, 24)},
            {at(0, 6), at(20, 10), at(8, 24), at(0, 24)}};
}

class FillRuleTest : public SoftDeviceTest, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(FillRuleTest, QuadsSharingEdgesCoverEachPixelExactlyOnce)
{
    const MeshCase& mesh = GetParam();
    // Additive blending turns the colour into a counter: a missed pixel stays 0, one cover gives
    // 0x010101 and a second would give 0x020202.
    set_blend(BLEND_ONE, BLEND_ONE);
    for (const auto& quad : mesh_quads(mesh.offset_x, mesh.offset_y)) draw_fan(quad);
    const Pixels pixels = back_pixels();
    // The 48 × 40 area reaches beyond the farthest covered pixel of the meshes, (33, 26), so stray
    // pixels outside the right and bottom edges are caught too.
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
            const bool inside =
                x >= mesh.first_x && x <= mesh.last_x && y >= mesh.first_y && y <= mesh.last_y;
            ASSERT_EQ(pixels.at(x, y), inside ? ONE_STEP : 0u)
                << mesh.name << " pixel " << x << ", " << y;
        }
    }
}

// Top and left edges take the pixel centres on them, right and bottom edges do not.
INSTANTIATE_TEST_SUITE_P(
    Meshes, FillRuleTest,
    ::testing::Values(MeshCase{"integer corners", 0, 0, 0, 0, 31, 23},
                      MeshCase{"half-pixel corners", 0.5f, 0.5f, 1, 1, 32, 24},
                      MeshCase{"fractional corners", 0.375f, 0.625f, 1, 1, 32, 24},
                      MeshCase{"centres on the far edges", 2.0f, 3.0f, 2, 3, 33, 26}),
    case_name<MeshCase>);

TEST_F(SoftDeviceTest, FanOfManyTrianglesCoversItsPolygonOnce)
{
    set_blend(BLEND_ONE, BLEND_ONE);
    // A clockwise octagon around (20, 20).
    std::vector<TestVertex> fan = {vertex(20, 20, ONE_STEP)};
    // Nine rim points for eight sides: the last repeats the first, a full turn later, to close the
    // fan. With y growing downwards, a growing angle runs clockwise, as the default culling
    // requires.
    for (int i = 0; i <= 8; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 4;
        fan.push_back(vertex(static_cast<float>(20 + 15 * std::cos(angle)),
                             static_cast<float>(20 + 15 * std::sin(angle)), ONE_STEP));
    }
    draw_fan(fan);
    const Pixels pixels = back_pixels();
    int32_t covered = 0;
    // A pixel covered twice would hold 0x020202 and break the upper bound, so the sum counts the
    // pixels covered exactly once.
    for (uint32_t value : pixels.values) {
        ASSERT_LE(value, ONE_STEP);
        covered += value == ONE_STEP;
    }
    // All eight triangles meet at this pixel centre, yet only one of them may take it.
    EXPECT_EQ(pixels.at(20, 20), ONE_STEP);
    // The regular octagon of circumradius 15 has an area of 2 * sqrt(2) * 225, about 636.
    EXPECT_NEAR(covered, 636, 25);
}

struct CullCase {
    uint32_t cull_mode;
    bool clockwise;
    bool drawn;
};

// CullCase has no `name`, so the shared PrintTo template does not accept it. This overload lets a
// failure show the case in words instead of bytes.
void PrintTo(const CullCase& c, std::ostream* out)
{
    *out << "cull mode " << c.cull_mode << (c.clockwise ? ", clockwise" : ", counter-clockwise")
         << (c.drawn ? ", drawn" : ", culled");
}

class CullTest : public SoftDeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, WindingDecidesWhetherTheQuadIsDrawn)
{
    const CullCase& c = GetParam();
    // CULL_CCW is left unset on purpose: those cases then also check that it is the mode a new
    // device starts with.
    if (c.cull_mode != CULL_CCW) device->set_render_state(RS_CULLMODE, c.cull_mode);
    std::vector<TestVertex> quad = {vertex(4, 4), vertex(20, 4), vertex(20, 20), vertex(4, 20)};
    // Swapping the second and fourth corners reverses the winding and keeps the same square, so
    // the same pixels can be checked for both directions.
    if (!c.clockwise) std::swap(quad[1], quad[3]);
    draw_fan(quad);
    const Pixels pixels = back_pixels();
    EXPECT_EQ(pixels.at(10, 10), c.drawn ? 0x00FFFFFFu : 0u);
    // The top left corner belongs to a drawn quad, while the bottom right one, checked next, stays
    // black in every case.
    EXPECT_EQ(pixels.at(4, 4), c.drawn ? 0x00FFFFFFu : 0u);
    EXPECT_EQ(pixels.at(20, 20), 0u);
}

// The default is CULL_CCW, which removes triangles running counter-clockwise on the screen.
INSTANTIATE_TEST_SUITE_P(
    Modes, CullTest,
    ::testing::Values(CullCase{CULL_CCW, true, true}, CullCase{CULL_CCW, false, false},
                      CullCase{CULL_CW, true, false}, CullCase{CULL_CW, false, true},
                      CullCase{CULL_NONE, true, true}, CullCase{CULL_NONE, false, true}));

TEST_F(SoftDeviceTest, QuadWhoseLeftVerticesWrappedPastItsRightOnesIsNotDrawn)
{
    // Starting at x = 232 and going left to 40 makes the order counter-clockwise, which the
    // default mode removes. All the corners are inside the 256 × 64 back buffer, so clipping
    // cannot be what hides the quad.
    draw_fan({vertex(232, 4), vertex(40, 4), vertex(40, 36), vertex(232, 36)});
    for (uint32_t value : back_pixels().values) ASSERT_EQ(value, 0u);
}

TEST_F(SoftDeviceTest, GouraudColourIsTakenAtPixelCentres)
{
    // Red runs 0..255 over 255 pixels: pixel x, centred on x, gets exactly x. Green runs
    // 0..255 over 51 rows: row y gets 5 y.
    draw_fan({vertex(0, 0, 0x00000000), vertex(255, 0, 0x00FF0000), vertex(255, 51, 0x00FFFF00),
              vertex(0, 51, 0x0000FF00)});
    const Pixels pixels = back_pixels();
    for (int32_t y = 0; y < 51; ++y) {
        for (int32_t x = 0; x < 255; ++x) {
            // The corner colours lie on one plane, so both triangles of the fan must agree along
            // their diagonal. Pixel (10, 3), for example, is 0x000A0F00.
            const uint32_t expected = uint32_t(x) << 16 | uint32_t(5 * y) << 8;
            ASSERT_EQ(pixels.at(x, y), expected) << x << ", " << y;
        }
    }
    // Column 255 is on the right edge and therefore keeps the cleared black.
    EXPECT_EQ(pixels.at(255, 0), 0u);
}

// Gives each texel of a 4 × 4 texture its own colour: the column in red and the row in green, at
// most 0xC0 for index 3. The constant blue keeps texel (0, 0) distinct from the cleared
// background.
uint32_t test_texel(int32_t x, int32_t y)
{
    return 0xFF000000u | uint32_t(0x40 * x) << 16 | uint32_t(0x40 * y) << 8 | 0x11;
}

struct SamplingCase {
    const char* name;
    float left, right;  // quad columns (the rows match)
    float first, last;  // texture coordinates at left and right (and top and bottom)
};

class SamplingTest : public SoftDeviceTest, public ::testing::WithParamInterface<SamplingCase> {};

TEST_P(SamplingTest, PointSamplesTheTexelUnderThePixelCentreWithWrap)
{
    const SamplingCase& c = GetParam();
    std::vector<uint32_t> texels;
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) texels.push_back(test_texel(x, y));
    }
    device->set_texture(0, make_texture(4, 4, texels));
    // White diffuse leaves the texel's colour channels unchanged when the two are multiplied, so
    // the pixels show the sampled texel itself.
    draw_fan({vertex(c.left, c.left, 0x00FFFFFF, c.first, c.first),
              vertex(c.right, c.left, 0x00FFFFFF, c.last, c.first),
              vertex(c.right, c.right, 0x00FFFFFF, c.last, c.last),
              vertex(c.left, c.right, 0x00FFFFFF, c.first, c.last)});
    const Pixels pixels = back_pixels();
    // Repeats the sampling rule for one axis, which serves both because the quad is square. The
    // coordinate is interpolated at the pixel centre, scaled to 4 texels and floored, then
    // wrapped. The second modulo is for negative values: in negative_start_wraps pixel 0 has u =
    // -0.25, texel -1, whose remainder -1 becomes 3.
    const auto texel_of = [&c](int32_t p) {
        const double u = c.first + (float(p) - c.left) * (c.last - c.first) / (c.right - c.left);
        const auto texel = static_cast<int32_t>(std::floor(u * 4));
        return ((texel % 4) + 4) % 4;
    };
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const float fx = float(x), fy = float(y);
            const bool inside = fx >= c.left && fx < c.right && fy >= c.left && fy < c.right;
            // The X8R8G8B8 back buffer drops the texel's alpha.
            const uint32_t expected =
                inside ? test_texel(texel_of(x), texel_of(y)) & 0x00FFFFFF : 0;
            ASSERT_EQ(pixels.at(x, y), expected) << c.name << " pixel " << x << ", " << y;
        }
    }
}

// The first three cases step one texel per pixel from different starts. Magnified steps a quarter,
// so four pixels share a texel; minified steps two, so its columns read texels 0, 2, 0, 2.
INSTANTIATE_TEST_SUITE_P(
    Coordinates, SamplingTest,
    ::testing::Values(SamplingCase{"one_texel_per_pixel_twice_round", 0, 8, 0, 2},
                      SamplingCase{"negative_start_wraps", 0, 8, -0.25f, 1.75f},
                      SamplingCase{"far_start_wraps", 2, 10, 7.0f, 9.0f},
                      SamplingCase{"magnified", 0, 16, 0, 1}, SamplingCase{"minified", 0, 4, 0, 2}),
    case_name<SamplingCase>);

struct ModulateCase {
    const char* name;
    bool uniform_texture;
    bool flat_colour;
};

class ModulateTest : public SoftDeviceTest, public ::testing::WithParamInterface<ModulateCase> {};

// Rounds to the nearest integer. A tie cannot occur for bytes, since 255 is odd: 0x80 × 0x80 / 255
// is 64.25 and gives 0x40.
uint32_t multiply_255(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>(std::lround(a * b / 255.0));
}

TEST_P(ModulateTest, OutputIsTextureTimesDiffuse)
{
    const ModulateCase& c = GetParam();
    constexpr uint32_t texel = 0x80FF8040;
    // The second texel is never sampled; it only keeps the texture from being one colour.
    device->set_texture(0, make_texture(2, 1, {texel, c.uniform_texture ? texel : 0x00123456u}));
    // In the gouraud cases red climbs from 0 to 255 over 255 pixels, so pixel x has a diffuse red
    // of exactly x. Green and blue stay at 0x80 in all cases.
    const uint32_t left_colour = c.flat_colour ? 0x00C08080 : 0x00008080;
    const uint32_t right_colour = c.flat_colour ? 0x00C08080 : 0x00FF8080;
    // Texture coordinate u stops at 0.25, half of the first of two texels, so the fetched cases
    // read the same colour as the uniform ones and can share one expected value.
    draw_fan({vertex(0, 0, left_colour, 0, 0), vertex(255, 0, right_colour, 0.25f, 0),
              vertex(255, 4, right_colour, 0.25f, 1), vertex(0, 4, left_colour, 0, 1)});
    const Pixels pixels = back_pixels();
    for (int32_t x = 0; x < 255; ++x) {
        const uint32_t red = c.flat_colour ? 0xC0 : uint32_t(x);
        // With the texel's red at 0xFF the diffuse red passes through. Gouraud pixel 16 is
        // therefore 0x00104020.
        const uint32_t expected = multiply_255(0xFF, red) << 16 | multiply_255(0x80, 0x80) << 8 |
                                  multiply_255(0x40, 0x80);
        ASSERT_EQ(pixels.at(x, 2), expected) << c.name << " pixel " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ModulateTest,
                         ::testing::Values(ModulateCase{"uniform_flat", true, true},
                                           ModulateCase{"uniform_gouraud", true, false},
                                           ModulateCase{"fetched_flat", false, true},
                                           ModulateCase{"fetched_gouraud", false, false}),
                         case_name<ModulateCase>);

struct BlendCase {
    const char* name;
    bool enabled;
    uint32_t source_blend, destination_blend;
    uint32_t destination, source, expected;
};

class BlendTest : public SoftDeviceTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, ResultIsSourceAndDestinationWeightedPerChannel)
{
    const BlendCase& c = GetParam();
    device->set_render_state(RS_ALPHABLENDENABLE, c.enabled ? 1 : 0);
    // The factors are set even when blending is off. In disabled_replaces they would give
    // 0x00FF4050 if the device still applied them, not the plain source 0x00203040.
    set_blend(c.source_blend, c.destination_blend);
    device->clear(0, nullptr, CLEAR_TARGET, c.destination, 1.0f, 0);
    draw_fan({vertex(0, 0, c.source), vertex(8, 0, c.source), vertex(8, 8, c.source),
              vertex(0, 8, c.source)});
    const Pixels pixels = back_pixels();
    EXPECT_EQ(pixels.at(3, 3), c.expected) << c.name;
    // Column 9 lies outside the 8-pixel quad and must keep the clear colour, less the alpha that
    // the back buffer does not store.
    EXPECT_EQ(pixels.at(9, 3), c.destination & 0x00FFFFFF) << c.name;
}

// Each channel is source × source factor + destination × destination factor, limited to 255. In
// inverse_source_colour red is 0x80 + 0x80 × (255 - 0x80) / 255 = 191.75, rounded to 0xC0, while
// green has no source and keeps 0x80.
INSTANTIATE_TEST_SUITE_P(
    Factors, BlendTest,
    ::testing::Values(BlendCase{"additive_saturates_per_channel", true, BLEND_ONE, BLEND_ONE,
                                0x00F01010, 0x00203040, 0x00FF4050},
                      BlendCase{"additive_white_stays_white", true, BLEND_ONE, BLEND_ONE,
                                0x00FFFFFF, 0x00010101, 0x00FFFFFF},
                      BlendCase{"additive_black_changes_nothing", true, BLEND_ONE, BLEND_ONE,
                                0x00123456, 0, 0x00123456},
                      BlendCase{"multiply_by_white_keeps", true, BLEND_DESTCOLOR, BLEND_ZERO,
                                0x00FF8040, 0x00FFFFFF, 0x00FF8040},
                      BlendCase{"multiply_by_black_clears", true, BLEND_DESTCOLOR, BLEND_ZERO,
                                0x00FF8040, 0, 0},
                      BlendCase{"multiply_rounds", true, BLEND_DESTCOLOR, BLEND_ZERO, 0x00FF8040,
                                0x00808080, 0x00804020},
                      BlendCase{"multiply_by_source_colour", true, BLEND_ZERO, BLEND_SRCCOLOR,
                                0x00FF8040, 0x00808080, 0x00804020},
                      BlendCase{"source_squared", true, BLEND_SRCCOLOR, BLEND_ZERO, 0x00FF8040,
                                0x00808080, 0x00404040},
                      BlendCase{"inverse_source_colour", true, BLEND_ONE, BLEND_INVSRCCOLOR_VALUE,
                                0x00808080, 0x00800000, 0x00C08080},
                      BlendCase{"disabled_replaces", false, BLEND_ONE, BLEND_ONE, 0x00F01010,
                                0x00203040, 0x00203040},
                      BlendCase{"alpha_is_never_stored", false, BLEND_ONE, BLEND_ZERO, 0,
                                0xFF203040, 0x00203040}),
    case_name<BlendCase>);

}  // namespace
