// assetgen: writes every embedded asset of the intro into a folder (--write DIR), or checks
// that the files in a folder are exactly what it would write (--check DIR).
// The tune's score is read from DIR/score.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tools/assetgen/picture.h"
#include "tools/assetgen/scroll_font.h"
#include "tools/assetgen/texts.h"
#include "tools/assetgen/tune.h"

namespace {

struct AssetFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage()
{
    std::fprintf(stderr, "usage: assetgen --write DIR | --check DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return usage();
    bool check = std::strcmp(argv[1], "--check") == 0;
    if (!check && std::strcmp(argv[1], "--write") != 0) return usage();
    std::string folder = argv[2];

    std::string error;
    std::string pages = make_page_text(error);
    std::string scroller = error.empty() ? make_scroll_text(error) : std::string();
    std::vector<uint8_t> module = error.empty() ? make_tune(folder + "/score", error) : std::vector<uint8_t>();
    if (!error.empty()) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    PictureAssets picture = make_picture();

    const AssetFile files[] = {
        {"intro_palette.bin", picture.palette_file},
        {"intro_picture.bin", picture.indices},
        {"scroll_font.bin", make_scroll_font()},
        {"page_text.txt", bytes_of(pages)},
        {"scroll_text.txt", bytes_of(scroller)},
        {"intro_module.xm", module},
    };

    int differences = 0;
    for (const AssetFile& file : files) {
        std::string path = folder + "/" + file.name;
        if (check) {
            std::vector<uint8_t> committed;
            if (!read_file(path, committed) || committed != file.bytes) {
                std::fprintf(stderr, "assetgen: %s differs from what the generator makes\n", path.c_str());
                ++differences;
            }
        } else if (!write_file(path, file.bytes)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return differences == 0 ? 0 : 1;
}
