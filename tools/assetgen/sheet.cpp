#include "tools/assetgen/sheet.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "assets/assets.h"
#include "gfx/frame.h"
#include "gfx/graphics_resources.h"
#include "gfx/page_fade.h"
#include "gfx/picture.h"
#include "gfx/text_pages.h"
#include "tools/intro-capture/png_writer.h"

namespace {

constexpr int LOGO_ROWS = 200;  // the screen's rows that every frame draws alike
constexpr int SHEET_HEIGHT = LOGO_ROWS + TEXT_PAGES * PAGE_SHOWN_ROWS;

// The source pixel under destination pixel i's centre, as the device's nearest-pixel
// StretchRect takes it.
int nearest_source(int i, int source, int destination)
{
    return static_cast<int>((2LL * i + 1) * source / (2LL * destination));
}

}  // namespace

bool write_sheet(const std::string& path, const PictureAssets& picture,
                 const std::string& laid_out_pages, std::string& error)
{
    std::vector<uint32_t> page(size_t{PAGE_SURFACE_WIDTH} * PAGE_SURFACE_HEIGHT, 0);
    blit_indexed_picture(picture.indices.data(), picture.palette_file.data(), PICTURE_WIDTH,
                         PICTURE_HEIGHT, page.data(), PAGE_SURFACE_WIDTH, 0, 0);
    page_source = laid_out_pages.c_str();
    render_text_pages(page.data(), PAGE_SURFACE_WIDTH);

    std::vector<uint32_t> sheet(size_t{SCREEN_WIDTH} * SHEET_HEIGHT, 0);
    const Rect& from = logo_source_rect;
    const Rect& to = logo_dest_rect;
    for (int y = 0; y < to.bottom - to.top; ++y) {
        const int source_y =
            from.top + nearest_source(y, from.bottom - from.top, to.bottom - to.top);
        for (int x = 0; x < to.right - to.left; ++x) {
            const int source_x =
                from.left + nearest_source(x, from.right - from.left, to.right - to.left);
            sheet[size_t(to.top + y) * SCREEN_WIDTH + to.left + x] =
                page[size_t(source_y) * PAGE_SURFACE_WIDTH + source_x];
        }
    }
    for (int p = 0; p < TEXT_PAGES; ++p) {
        for (int r = 0; r < PAGE_SHOWN_ROWS; ++r) {
            const uint32_t* row =
                &page[size_t(PAGE_TEXT_TOP + PAGE_HEIGHT * p + r) * PAGE_SURFACE_WIDTH];
            std::copy_n(row, SCREEN_WIDTH,
                        &sheet[size_t(LOGO_ROWS + PAGE_SHOWN_ROWS * p + r) * SCREEN_WIDTH]);
        }
    }
    // Tried first, so that a place that cannot be written is told in this tool's own words.
    if (!std::ofstream(path, std::ios::binary)) {
        error = path + ": cannot be written";
        return false;
    }
    return write_png(path.c_str(), sheet.data(), SCREEN_WIDTH * 4, SCREEN_WIDTH, SHEET_HEIGHT);
}
