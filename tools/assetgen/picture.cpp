#include "tools/assetgen/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "assets/assets.h"
#include "tools/assetgen/image.h"
#include "tools/assetgen/logo.h"
#include "tools/assetgen/page_font.h"
#include "tools/assetgen/rings.h"

namespace {

constexpr int PALETTE_ENTRIES = 256;
constexpr int FIRST_ART_ENTRY = PAGE_FONT_LEVELS;  // 64..255 hold the logo's and rings' colours
// 256 - 64 = 192 entries, which is also the number of cluster centres.
constexpr int ART_ENTRIES = PALETTE_ENTRIES - FIRST_ART_ENTRY;
constexpr int KMEANS_ROUNDS = 16;
constexpr int BLACK_LIMIT =
    6;  // colours this close to black (sum of 0..255 channels) become entry 0

using Rgb = std::array<int, 3>;

// Colours to choose the nearest from, their channels side by side so that the distances to one
// colour are computed together.
struct Candidates {
    std::array<int, PALETTE_ENTRIES> r, g, b;
    int count;
};
static_assert(PALETTE_ENTRIES <= 256, "nearest_of numbers the candidates in a byte");

Candidates candidates_of(const Rgb* first, int count)
{
    Candidates candidates{};
    for (int i = 0; i < count; ++i) {
        candidates.r[i] = first[i][0];
        candidates.g[i] = first[i][1];
        candidates.b[i] = first[i][2];
    }
    candidates.count = count;
    return candidates;
}

// The first of the candidates that lies nearest to `colour`. Differences in green count most and
// in blue least, roughly as the eye weighs them. Each distance carries its candidate's number
// in its low byte, so that the least of them names the nearest, the first of equals.
int nearest_of(const Rgb& colour, const Candidates& candidates)
{
    int least = std::numeric_limits<int>::max();
    for (int i = 0; i < candidates.count; ++i) {
        const int dr = colour[0] - candidates.r[i];
        const int dg = colour[1] - candidates.g[i];
        const int db = colour[2] - candidates.b[i];
        least = std::min(least, (3 * dr * dr + 4 * dg * dg + 2 * db * db) << 8 | i);
    }
    return least & 0xFF;
}

Rgb to_rgb(const Colour& c)
{
    auto channel = [](double v) {
        // Clamping comes first, so overbright colours stop at 255. Halves round away from zero:
        // 0.5 gives 127.5 and becomes 128.
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

// Weighted k-means over the distinct colours of the artwork, started from colours spread
// evenly by brightness, so the same picture always gives the same palette.
std::vector<Rgb> choose_colours(const std::map<Rgb, int>& histogram, int count)
{
    std::vector<std::pair<Rgb, int>> colours(histogram.begin(), histogram.end());
    std::stable_sort(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
        return 2 * a.first[0] + 5 * a.first[1] + a.first[2] <
               2 * b.first[0] + 5 * b.first[1] + b.first[2];
    });
    long total = 0;
    for (const auto& c : colours) total += c.second;
    std::vector<Rgb> centres;
    long running = 0;
    size_t next = 0;
    for (const auto& c : colours) {
        running += c.second;
        while (next < static_cast<size_t>(count) &&
               running * count >= static_cast<long>(next) * total) {
            centres.push_back(c.first);
            ++next;
        }
    }
    while (centres.size() < static_cast<size_t>(count))
        centres.push_back(centres.empty() ? Rgb{0, 0, 0} : centres.back());

    for (int round = 0; round < KMEANS_ROUNDS; ++round) {
        std::vector<std::array<double, 4>> sums(count, {0, 0, 0, 0});
        const Candidates candidates = candidates_of(centres.data(), count);
        for (const auto& c : colours) {
            const int best = nearest_of(c.first, candidates);
            for (int ch = 0; ch < 3; ++ch) sums[best][ch] += double(c.first[ch]) * c.second;
            sums[best][3] += c.second;
        }
        for (int i = 0; i < count; ++i) {
            if (sums[i][3] == 0) continue;  // an unused centre stays where it is
            for (int ch = 0; ch < 3; ++ch)
                centres[i][ch] = static_cast<int>(std::lround(sums[i][ch] / sums[i][3]));
        }
    }
    return centres;
}

// Low byte first, as RIFF requires: 0x0300 is stored as 00 03.
void put_u16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

std::vector<uint8_t> palette_file(const std::vector<Rgb>& entries)
{
    std::vector<uint8_t> out;
    for (char c : {'R', 'I', 'F', 'F'}) out.push_back(static_cast<uint8_t>(c));
    // A RIFF size leaves out what precedes its own contents: 8 bytes here, and 20 for the data
    // chunk below. The bytes pushed come to 24 + 256 * 4 = 1048, which PALETTE_FILE_SIZE has to
    // equal for both sizes to hold.
    put_u32(out, PALETTE_FILE_SIZE - 8);
    for (char c : {'P', 'A', 'L', ' ', 'd', 'a', 't', 'a'}) out.push_back(static_cast<uint8_t>(c));
    put_u32(out, PALETTE_FILE_SIZE - 20);
    put_u16(out, 0x0300);  // palette version
    put_u16(out, PALETTE_ENTRIES);
    for (const Rgb& entry : entries) {
        for (int channel : entry) out.push_back(static_cast<uint8_t>(channel));
        out.push_back(0);  // flags
    }
    return out;
}

}  // namespace

PictureAssets make_picture(const std::string& name, const RgbImage* logo_picture)
{
    RgbImage art = make_rgb_image(PICTURE_WIDTH, PICTURE_HEIGHT);
    if (logo_picture != nullptr) {
        put_logo(art, *logo_picture);
    } else {
        draw_logo(art, name);
    }
    draw_rings(art);

    std::vector<Rgb> palette(PALETTE_ENTRIES, Rgb{0, 0, 0});
    for (int level = 0; level < PAGE_FONT_LEVELS; ++level) {
        int grey = (level * 255 + (PAGE_FONT_LEVELS - 1) / 2) / (PAGE_FONT_LEVELS - 1);
        palette[level] = {grey, grey, grey};
    }

    std::map<Rgb, int> histogram;
    std::vector<Rgb> art_rgb(art.pixels.size());
    for (size_t i = 0; i < art.pixels.size(); ++i) {
        art_rgb[i] = to_rgb(art.pixels[i]);
        if (art_rgb[i][0] + art_rgb[i][1] + art_rgb[i][2] > BLACK_LIMIT) ++histogram[art_rgb[i]];
    }
    std::vector<Rgb> centres = choose_colours(histogram, ART_ENTRIES);
    // Darkest first, so the palette reads as a ramp in a viewer.
    std::stable_sort(centres.begin(), centres.end(), [](const Rgb& a, const Rgb& b) {
        return 2 * a[0] + 5 * a[1] + a[2] < 2 * b[0] + 5 * b[1] + b[2];
    });
    for (int i = 0; i < ART_ENTRIES; ++i) palette[FIRST_ART_ENTRY + i] = centres[i];

    PictureAssets assets;
    assets.indices.assign(art.pixels.size(), 0);
    std::map<Rgb, uint8_t> nearest;
    const Candidates entries = candidates_of(&palette[1], PALETTE_ENTRIES - 1);
    for (size_t i = 0; i < art_rgb.size(); ++i) {
        const Rgb& colour = art_rgb[i];
        if (colour[0] + colour[1] + colour[2] <= BLACK_LIMIT) continue;
        auto found = nearest.find(colour);
        if (found == nearest.end()) {
            const int best = 1 + nearest_of(colour, entries);
            found = nearest.emplace(colour, static_cast<uint8_t>(best)).first;
        }
        assets.indices[i] = found->second;
    }
    draw_page_font(assets.indices);
    assets.palette_file = palette_file(palette);
    return assets;
}
