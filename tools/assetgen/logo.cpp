#include "tools/assetgen/logo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/glyph_rasteriser.h"
#include "tools/assetgen/portable_math.h"

namespace {

constexpr double TRIAL_PIXEL_SIZE = 100.0;
constexpr double TITLE_WIDTH = 472.0;  // room is left on the right for the depth and glow
constexpr double PEN_START = 4.0;
constexpr double CAP_TOP = 12.0;  // first row of the capitals
constexpr double CAP_HEIGHT = 100.0;
constexpr double SHEAR = 0.16;       // a slight forward lean
constexpr double LETTER_GAP = -3.0;  // pixels between letters, after the font's spacing
constexpr int DEPTH = 9;             // pixels of extrusion, down and to the right
constexpr int REFLECTION_GAP = 6;    // rows between the depth's bottom and the reflection

// The chrome face: a sky above a bright horizon, a dark band, then a sunset towards the foot.
struct GradientStop {
    double t;
    Colour colour;
};
constexpr GradientStop FACE_GRADIENT[] = {
    {0.00, {0.80, 0.95, 1.00}}, {0.18, {0.45, 0.75, 1.00}}, {0.47, {0.08, 0.20, 0.62}},
    {0.50, {0.95, 0.97, 1.00}}, {0.54, {0.30, 0.06, 0.28}}, {0.72, {0.86, 0.30, 0.22}},
    {0.88, {1.00, 0.65, 0.25}}, {1.00, {1.00, 0.93, 0.55}},
};
constexpr Colour DEPTH_NEAR = {0.42, 0.16, 0.62};
constexpr Colour DEPTH_FAR = {0.08, 0.03, 0.20};
constexpr Colour RIM = {0.02, 0.02, 0.10};
constexpr Colour GLOW = {0.40, 0.12, 0.75};
constexpr Colour HIGHLIGHT = {1.0, 1.0, 1.0};

Colour face_colour(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    constexpr int stops = sizeof(FACE_GRADIENT) / sizeof(FACE_GRADIENT[0]);
    for (int i = 1; i < stops; ++i) {
        if (t <= FACE_GRADIENT[i].t) {
            const GradientStop& a = FACE_GRADIENT[i - 1];
            const GradientStop& b = FACE_GRADIENT[i];
            return mix(a.colour, b.colour, (t - a.t) / (b.t - a.t));
        }
    }
    return FACE_GRADIENT[stops - 1].colour;
}

// The capitals of the name, at the font's own size for the trial.
std::u32string title_of(const std::string& name)
{
    std::u32string title;
    for (char c : name) title += static_cast<char32_t>(std::toupper(static_cast<unsigned char>(c)));
    return title;
}

// Coverage of the title lettering, fitted into TITLE_WIDTH and CAP_HEIGHT.
Mask letter_mask(const LogoFit& fit, const std::u32string& title, double& cap_top,
                 double& cap_bottom)
{
    Mask mask = make_mask(LOGO_WIDTH, LOGO_HEIGHT);
    int font = open_font(LOGO_FONT_FILE);
    if (font < 0) return mask;

    GlyphStyle style;
    style.pixel_size = TRIAL_PIXEL_SIZE;
    style.x_scale = fit.x_scale;
    style.y_scale = fit.y_scale;
    style.shear = SHEAR;
    double baseline = CAP_TOP + CAP_HEIGHT;
    double pen = fit.pen;
    for (char32_t c : title) {
        GlyphBitmap glyph = render_glyph(font, c, style);
        int origin_x = static_cast<int>(std::lround(pen)) + glyph.left;
        int origin_y = static_cast<int>(std::lround(baseline)) - glyph.top;
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                int px = origin_x + x;
                int py = origin_y + y;
                if (px < 0 || py < 0 || px >= mask.width || py >= mask.height) continue;
                double& value = mask.values[static_cast<size_t>(py) * mask.width + px];
                value = std::max(value,
                                 glyph.coverage[static_cast<size_t>(y) * glyph.width + x] / 255.0);
            }
        }
        pen += glyph.advance + LETTER_GAP * fit.x_scale;
    }
    cap_top = CAP_TOP;
    cap_bottom = baseline;
    return mask;
}

// Four-pointed glint: long thin rays and a soft core, all at least two pixels thick so the
// vertical squeeze of the logo cannot drop them.
double glint(double dx, double dy, double size)
{
    double ax = std::fabs(dx);
    double ay = std::fabs(dy);
    double horizontal = portable_exp(-ay / 1.1) * portable_exp(-ax / (size * 0.9));
    double vertical = portable_exp(-ax / 1.1) * portable_exp(-ay / size);
    double core = portable_exp(-(dx * dx + dy * dy) / (size * 0.8));
    return std::min(1.0, horizontal + vertical + core);
}

struct Glint {
    double x, y, size;
};
constexpr Glint GLINTS[] = {{30, 16, 9}, {205, 14, 7}, {355, 66, 6}, {452, 108, 8}, {120, 100, 5}};

}  // namespace

void draw_glint(RgbImage& logo, double gx, double gy, double size)
{
    int reach = static_cast<int>(size * 4);
    for (int y = static_cast<int>(gy) - reach; y <= static_cast<int>(gy) + reach; ++y)
        for (int x = static_cast<int>(gx) - reach; x <= static_cast<int>(gx) + reach; ++x) {
            if (y > LOGO_LAST_ROW) continue;
            blend_pixel(logo, x, y, Colour{1.0, 1.0, 0.95}, glint(x - gx, y - gy, size));
        }
}

std::vector<double> glint_sizes()
{
    std::vector<double> sizes;
    for (const Glint& g : GLINTS) sizes.push_back(g.size);
    return sizes;
}

LogoFit fit_logo(const std::string& name)
{
    LogoFit fit;
    int font = open_font(LOGO_FONT_FILE);
    if (font < 0) return fit;
    fit.font_opened = true;
    const std::u32string title = title_of(name);

    // Measure at a trial size, then scale: the capitals are drawn narrower than the font's
    // proportions (tall and condensed), so x and y are fitted separately. A short name keeps
    // the font's proportions and is centred.
    GlyphStyle style;
    style.pixel_size = TRIAL_PIXEL_SIZE;
    GlyphBitmap h = render_glyph(font, U'H', style);
    fit.y_scale = CAP_HEIGHT / h.top;
    double trial_width = 0.0;
    for (char32_t c : title) trial_width += render_glyph(font, c, style).advance + LETTER_GAP;
    trial_width -= LETTER_GAP;
    fit.x_scale = TITLE_WIDTH / trial_width;
    fit.pen = PEN_START;
    if (fit.x_scale > fit.y_scale) {
        fit.x_scale = fit.y_scale;
        fit.pen += (TITLE_WIDTH - trial_width * fit.x_scale) / 2.0;
        fit.width_share = trial_width * fit.x_scale / TITLE_WIDTH;
    }
    fit.condensed = fit.x_scale / fit.y_scale;
    return fit;
}

void draw_logo(RgbImage& picture, const std::string& name)
{
    double cap_top = 0.0;
    double cap_bottom = 0.0;
    const LogoFit fit = fit_logo(name);
    Mask face = letter_mask(fit, title_of(name), cap_top, cap_bottom);

    // The extrusion: the face stamped repeatedly further down and to the right.
    Mask solid = face;
    std::vector<Mask> depth_layers;
    for (int k = DEPTH; k >= 1; --k) {
        depth_layers.push_back(shifted(face, k * 0.75, k * 1.0));
        const Mask& layer = depth_layers.back();
        for (size_t i = 0; i < solid.values.size(); ++i)
            solid.values[i] = std::max(solid.values[i], layer.values[i]);
    }

    RgbImage logo = make_rgb_image(LOGO_WIDTH, LOGO_HEIGHT);

    // Reflection below, drawn first: the face mirrored at its foot, squashed and fading out.
    // It ends on the logo's last row with the top of the capitals.
    int reflection_top = static_cast<int>(cap_bottom) + DEPTH + REFLECTION_GAP;
    double reflection_rows = LOGO_LAST_ROW + 1 - reflection_top;
    double squash = reflection_rows / (cap_bottom - cap_top);
    for (int y = reflection_top; y <= LOGO_LAST_ROW; ++y) {
        double depth_into = (y - reflection_top) / squash;
        double source_y = cap_bottom - 1.0 - depth_into;
        double fade = 0.6 * (1.0 - 0.75 * (y - reflection_top) / reflection_rows);
        bool ripple_gap = ((y - reflection_top) / 2) % 3 == 2;  // water lines two rows thick
        if (ripple_gap) fade *= 0.35;
        double wave = 2.0 * portable_sin((y - reflection_top) * 0.55);
        Colour tint = mix(face_colour((source_y - cap_top) / (cap_bottom - cap_top)),
                          Colour{0.25, 0.2, 0.85}, 0.6);
        for (int x = 0; x < LOGO_WIDTH; ++x) {
            int sx = static_cast<int>(std::lround(x + wave));
            double coverage = mask_at(face, sx, static_cast<int>(source_y));
            blend_pixel(logo, x, y, tint, coverage * fade);
        }
    }

    // A violet glow around the whole solid shape.
    Mask glow = blur(dilate(solid, 2.0), 7);
    for (int y = 0; y <= LOGO_LAST_ROW; ++y)
        for (int x = 0; x < LOGO_WIDTH; ++x)
            blend_pixel(logo, x, y, GLOW, mask_at(glow, x, y) * 0.9);

    // A dark rim around the solid shape separates it from the glow.
    Mask rim = dilate(solid, 1.5);
    for (int y = 0; y <= LOGO_LAST_ROW; ++y)
        for (int x = 0; x < LOGO_WIDTH; ++x) blend_pixel(logo, x, y, RIM, mask_at(rim, x, y));

    // The extrusion, far layers first, darkening with depth. Stripes of light on the side faces
    // give the depth a machined look; they run along x + y.
    std::vector<double> stripes(LOGO_WIDTH + LOGO_LAST_ROW);
    for (size_t k = 0; k < stripes.size(); ++k)
        stripes[k] = 0.85 + 0.15 * portable_sin(static_cast<double>(k) * 0.35);
    for (int i = 0; i < DEPTH; ++i) {
        double t = static_cast<double>(i) / (DEPTH - 1);  // 0 = farthest
        Colour colour = mix(DEPTH_FAR, DEPTH_NEAR, t);
        const Mask& layer = depth_layers[i];
        for (int y = 0; y <= LOGO_LAST_ROW; ++y)
            for (int x = 0; x < LOGO_WIDTH; ++x)
                blend_pixel(logo, x, y, scale(colour, stripes[x + y]), mask_at(layer, x, y));
    }

    // A dark line around the face where it meets the extrusion.
    Mask face_rim = dilate(face, 1.0);
    for (int y = 0; y <= LOGO_LAST_ROW; ++y)
        for (int x = 0; x < LOGO_WIDTH; ++x) blend_pixel(logo, x, y, RIM, mask_at(face_rim, x, y));

    // The chrome face with a bevel: light from the upper left brightens the edges facing it.
    Mask relief = blur(face, 4);
    for (int y = 0; y <= LOGO_LAST_ROW; ++y) {
        for (int x = 0; x < LOGO_WIDTH; ++x) {
            double coverage = mask_at(face, x, y);
            if (coverage <= 0.0) continue;
            double gx = mask_at(relief, x + 1, y) - mask_at(relief, x - 1, y);
            double gy = mask_at(relief, x, y + 1) - mask_at(relief, x, y - 1);
            double light = (gx + gy) * 0.7071 * 3.2;  // slope towards the upper left
            // Inner edge: the face is brighter where the blurred relief falls off.
            double edge = std::clamp(1.0 - mask_at(relief, x, y), 0.0, 1.0);
            Colour colour = face_colour((y - cap_top) / (cap_bottom - cap_top));
            if (light > 0)
                colour = mix(colour, HIGHLIGHT, std::min(0.85, light * edge * 1.4));
            else
                colour = scale(colour, std::max(0.35, 1.0 + light * edge * 1.2));
            blend_pixel(logo, x, y, colour, coverage);
        }
    }

    // Glints, spread over the drawn capitals as over a title that fills the room.
    for (const Glint& g : GLINTS)
        draw_glint(logo, fit.pen + (g.x - PEN_START) * fit.width_share, g.y, g.size);
    put_logo(picture, logo);
}

void put_logo(RgbImage& picture, const RgbImage& logo)
{
    for (int y = 0; y <= LOGO_LAST_ROW; ++y)
        for (int x = 0; x < LOGO_WIDTH; ++x)
            picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                logo.pixels[static_cast<size_t>(y) * LOGO_WIDTH + x];
}
