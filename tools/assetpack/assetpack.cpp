// assetpack: packs one asset file for the Windows program, with the context model that suits it.
// Usage: assetpack --bitmap ROW_LENGTH IN OUT | assetpack --stream IN OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/assetpack/asset_packer.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: assetpack --bitmap ROW_LENGTH IN OUT | --stream IN OUT\n");
    // Wrong arguments exit with 2, file errors with 1.
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    ModelShape shape{};
    int first_file = 0;
    if (argc == 5 && std::strcmp(argv[1], "--bitmap") == 0) {
        const int row_length = std::atoi(argv[2]);
        // Text that is not a number becomes 0 in atoi and is turned away here too.
        if (row_length < 2) return usage();
        shape = bitmap_shape(row_length);
        // Index of IN in argv; OUT follows it directly.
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
    // Stream buffer iterators take the bytes as they are, without skipping whitespace. An empty
    // file gives an empty vector, which still packs to the coder's four closing bytes.
    const std::vector<uint8_t> raw{std::istreambuf_iterator<char>(in), {}};
    const std::vector<uint8_t> packed = pack_asset(raw, shape);
    std::ofstream out(out_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(packed.data()),
              static_cast<std::streamsize>(packed.size()));
    // This also catches an output file that could not be opened, since the stream stays in its
    // failed state through the write.
    if (!out) {
        std::fprintf(stderr, "assetpack: cannot write %s\n", out_path);
        return 1;
    }
    return 0;
}
