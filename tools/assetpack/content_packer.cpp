#include "tools/assetpack/content_packer.h"

#include <fstream>
#include <iterator>

#include "assets/content_block.h"
#include "tools/assetpack/asset_packer.h"

namespace {

void append_u32(std::vector<uint8_t>* out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(value >> shift));
}

}  // namespace

std::vector<uint8_t> pack_content(const std::string& folder, StreamForm form, std::string* error)
{
    std::vector<uint8_t> header(std::begin(CONTENT_BLOCK_MAGIC), std::end(CONTENT_BLOCK_MAGIC));
    append_u32(&header, uint32_t(CONTENT_ENTRY_COUNT));
    std::vector<std::vector<uint8_t>> streams(CONTENT_STREAM_COUNT);
    for (const ContentEntry& entry : CONTENT_ENTRIES) {
        const std::string path = folder + "/" + entry.file;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            *error = "cannot read " + path;
            return {};
        }
        const std::vector<uint8_t> raw{std::istreambuf_iterator<char>(in), {}};
        if (raw.size() < size_t(entry.min_size) || raw.size() > size_t(entry.max_size)) {
            *error = path + ": " + std::to_string(raw.size()) + " bytes, " +
                     std::to_string(entry.min_size) + " to " + std::to_string(entry.max_size) +
                     " expected";
            return {};
        }
        append_u32(&header, uint32_t(raw.size()));
        streams[size_t(entry.stream)].insert(streams[size_t(entry.stream)].end(), raw.begin(),
                                             raw.end());
    }
    std::vector<uint8_t> packed;
    for (int32_t k = 0; k < CONTENT_STREAM_COUNT; ++k) {
        const std::vector<uint8_t>& stream = streams[size_t(k)];
        if (form == StreamForm::STORED) {
            append_u32(&header, uint32_t(stream.size()) | STORED_STREAM);
            packed.insert(packed.end(), stream.begin(), stream.end());
            continue;
        }
        const int32_t row_length = CONTENT_STREAM_SHAPES[k];
        const std::vector<uint8_t> bytes =
            pack_asset(stream, row_length == 0 ? stream_shape() : bitmap_shape(row_length));
        append_u32(&header, uint32_t(bytes.size()));
        packed.insert(packed.end(), bytes.begin(), bytes.end());
    }
    header.insert(header.end(), packed.begin(), packed.end());
    return header;
}
