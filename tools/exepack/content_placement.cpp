#include "tools/exepack/content_placement.h"

namespace {

constexpr char LOCATION_SECTION[] = ".content";
constexpr uint32_t LOCATION_SIZE = 8;  // the block's address and its size

}  // namespace

bool place_content(const std::vector<uint8_t>& block, PeFile* image, std::string* error)
{
    PeSection* location = nullptr;
    for (PeSection& section : image->sections) {
        if (section.name == LOCATION_SECTION) location = &section;
    }
    if (location == nullptr || location->virtual_size < LOCATION_SIZE) {
        *error = "the image has no section " + std::string(LOCATION_SECTION) + " for the content";
        return false;
    }
    const uint32_t rva = align_up(image->size_of_image, SECTION_ALIGNMENT);
    image->sections.push_back({CONTENT_BLOCK_SECTION, rva, uint32_t(block.size()),
                               SECTION_INITIALISED | SECTION_READ, block});
    image->size_of_image = align_up(rva + uint32_t(block.size()), SECTION_ALIGNMENT);
    if (location->data.size() < LOCATION_SIZE) location->data.resize(LOCATION_SIZE, 0);
    write_u32(location->data.data(), image->image_base + rva);
    write_u32(location->data.data() + 4, uint32_t(block.size()));
    return true;
}
