#include "open_areas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "gfx/frame.h"
#include "gfx/sprite_tables.h"

namespace {

void mark(std::vector<bool>* open, int left, int top, int right, int bottom)
{
    for (int y = std::max(top, 0); y < std::min(bottom, SCREEN_HEIGHT); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, SCREEN_WIDTH); ++x)
            (*open)[size_t(y) * SCREEN_WIDTH + x] = true;
    }
}

// A destination row whose centre lies on the boundary of two source rows.
void mark_logo_ties(std::vector<bool>* open)
{
    const int source = logo_source_rect.bottom - logo_source_rect.top;
    const int destination = logo_dest_rect.bottom - logo_dest_rect.top;
    for (int row = 0; row < destination; ++row) {
        if ((2 * row + 1) * source % (2 * destination) != 0) continue;
        const int y = logo_dest_rect.top + row;
        mark(open, logo_dest_rect.left, y, logo_dest_rect.right, y + 1);
    }
}

// The pixels whose centres a drawn quad covers: x from its left to its right edge, y from its
// top to its bottom edge, right and bottom excluded. A quad whose left vertices have wrapped
// ahead of its right ones runs counter-clockwise and is not drawn.
void mark_sprites(std::vector<bool>* open)
{
    for (int q = 0; q < SPRITE_QUADS; ++q) {
        const ScreenVertex* quad = sprite_vertices + 4 * ptrdiff_t{q};
        if (!(quad[1].x > quad[0].x)) continue;
        mark(open, int(std::ceil(quad[0].x)), int(std::ceil(quad[0].y)), int(std::ceil(quad[1].x)),
             int(std::ceil(quad[2].y)));
    }
}

}  // namespace

OpenAreas::OpenAreas()
{
    prepare_effects();
}

std::vector<bool> OpenAreas::of_frame(long number)
{
    for (; moves_ < number - 1; ++moves_) move_sprites();
    std::vector<bool> open(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, false);
    mark_logo_ties(&open);
    mark_sprites(&open);
    return open;
}
