// exepack: packs the linked Windows intro into the program that is shipped. The image's code and
// data are packed by the context model (the code after the call filter); the unpacking stub,
// a Windows program of its own, is moved behind them and becomes the entry point. --content
// puts an intro's content block behind the image first (stored as it is).
// Usage: exepack [--stored SECTION]... [--content BLOCK] IMAGE_EXE STUB_EXE OUT_EXE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/stub/packed_image.h"
#include "tools/exepack/content_placement.h"
#include "tools/exepack/program_packer.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: exepack [--stored SECTION]... [--content BLOCK] IMAGE_EXE "
                 "STUB_EXE OUT_EXE\n");
    return 2;
}

bool read_file(const char* path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool read_program(const char* path, std::vector<uint8_t>* file, PeFile* pe)
{
    std::string error;
    if (!read_file(path, file)) {
        std::fprintf(stderr, "exepack: cannot read %s\n", path);
        return false;
    }
    if (!read_pe(*file, pe, &error)) {
        std::fprintf(stderr, "exepack: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

const char* kind_name(int32_t kind)
{
    return kind == STREAM_CODE ? "code" : kind == STREAM_DATA ? "data" : "stored";
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> stored;
    const char* content = nullptr;
    int first = 1;
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (std::strcmp(argv[first], "--stored") == 0) {
            stored.push_back(argv[first + 1]);
        } else if (std::strcmp(argv[first], "--content") == 0 && content == nullptr) {
            content = argv[first + 1];
        } else {
            return usage();
        }
    }
    if (argc - first != 3) return usage();
    std::vector<uint8_t> image_file, stub_file, block;
    PeFile image, stub, packed;
    if (!read_program(argv[first], &image_file, &image) ||
        !read_program(argv[first + 1], &stub_file, &stub))
        return 1;
    std::string error;
    if (content != nullptr) {
        if (!read_file(content, &block)) {
            std::fprintf(stderr, "exepack: cannot read %s\n", content);
            return 1;
        }
        if (!place_content(block, &image, &error)) {
            std::fprintf(stderr, "exepack: %s: %s\n", argv[first], error.c_str());
            return 1;
        }
        stored.push_back(CONTENT_BLOCK_SECTION);
    }

    std::vector<StreamReport> report;
    const std::vector<uint8_t> payload = pack_payload(image, stored, &report);
    if (!pack_program(image, payload, stub, &packed, &error)) {
        std::fprintf(stderr, "exepack: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> out = write_pe(packed);
    std::ofstream file(argv[first + 2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file) {
        std::fprintf(stderr, "exepack: cannot write %s\n", argv[first + 2]);
        return 1;
    }
    for (const StreamReport& stream : report) {
        std::printf("exepack: %-6s %-30s %7d -> %6d bytes\n", kind_name(stream.kind),
                    stream.sections.c_str(), stream.size, stream.packed_size);
    }
    std::printf("exepack: %s: %zu bytes (image %zu bytes, payload %zu, stub and headers %zu)\n",
                argv[first + 2], out.size(), image_file.size(), payload.size(),
                out.size() - payload.size());
    return 0;
}
