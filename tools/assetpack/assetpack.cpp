// assetpack: packs one asset file for the Windows program, with the context model that suits it,
// or a whole content folder into the content block that the intro programs carry (--stored:
// the same block with its streams stored as they are, which takes no time to unpack).
// Usage: assetpack --bitmap ROW_LENGTH IN OUT | --stream IN OUT | --content DIR OUT
//        | --stored DIR OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/assetpack/asset_packer.h"
#include "tools/assetpack/content_packer.h"

namespace {

int usage()
{
    std::fprintf(
        stderr,
        "usage: assetpack --bitmap ROW_LENGTH IN OUT | --stream IN OUT | --content DIR OUT | "
        "--stored DIR OUT\n");
    return 2;
}

bool write_file(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "assetpack: cannot write %s\n", path);
    return static_cast<bool>(out);
}

int pack_folder(const char* folder, StreamForm form, const char* out_path)
{
    std::string error;
    const std::vector<uint8_t> block = pack_content(folder, form, &error);
    if (block.empty()) {
        std::fprintf(stderr, "assetpack: %s\n", error.c_str());
        return 1;
    }
    return write_file(out_path, block) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    ModelShape shape{};
    int first_file = 0;
    if (argc == 4 && std::strcmp(argv[1], "--content") == 0)
        return pack_folder(argv[2], StreamForm::PACKED, argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--stored") == 0)
        return pack_folder(argv[2], StreamForm::STORED, argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--bitmap") == 0) {
        const int row_length = std::atoi(argv[2]);
        if (row_length < 2) return usage();
        shape = bitmap_shape(row_length);
        first_file = 3;
    } else if (argc == 4 && std::strcmp(argv[1], "--stream") == 0) {
        shape = stream_shape();
        first_file = 2;
    } else {
        return usage();
    }
    const char* in_path = argv[first_file];
    const char* out_path = argv[first_file + 1];

    std::ifstream in(in_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "assetpack: cannot read %s\n", in_path);
        return 1;
    }
    const std::vector<uint8_t> raw{std::istreambuf_iterator<char>(in), {}};
    return write_file(out_path, pack_asset(raw, shape)) ? 0 : 1;
}
