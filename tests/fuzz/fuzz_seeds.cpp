// Writes the fuzz target's seed corpus: each input file, cut to at most MAX_LEN bytes.
//
//     fuzz_seeds OUT_DIR MAX_LEN FILE...
//
// A module longer than MAX_LEN keeps its header, patterns, instrument and sample headers as they
// are and gives up the end of each sample's data (its length and loop scaled to what is kept),
// so that every instrument still falls within what the fuzzer reads. Anything that does not
// walk as a module is cut at MAX_LEN.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Where the loader finds what it walks by: offsets in the file header, a pattern header, an
// instrument header and a sample header.
constexpr char XM_ID[] = "Extended Module: ";
constexpr size_t HEADER_SIZE_AT = 60;
constexpr size_t PATTERN_COUNT_AT = 70;
constexpr size_t INSTRUMENT_COUNT_AT = 72;
constexpr size_t PATTERN_HEADER_BYTES = 9;
constexpr size_t PACKED_SIZE_AT = 7;
constexpr size_t SAMPLE_COUNT_AT = 27;
constexpr size_t SAMPLE_HEADER_BYTES = 40;
constexpr size_t SAMPLE_TYPE_AT = 14;
constexpr size_t SAMPLE_SIZE_FIELDS = 3;  // length, loop start, loop length: 32 bits each
constexpr uint8_t SIXTEEN_BIT = 0x10;

using Bytes = std::vector<uint8_t>;

uint32_t get_u16(const Bytes& bytes, size_t at)
{
    return bytes[at] | uint32_t(bytes[at + 1]) << 8;
}

uint32_t get_u32(const Bytes& bytes, size_t at)
{
    return get_u16(bytes, at) | get_u16(bytes, at + 2) << 16;
}

void set_u32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// One instrument as the loader finds it: its header, then its sample headers from samples_at,
// then each sample's data, which is where the seed is cut.
struct SampleData {
    size_t at;
    uint32_t bytes;
    bool sixteen_bit;
};

struct InstrumentPlace {
    size_t start;
    size_t samples_at;
    std::vector<SampleData> samples;
};

// The instruments the loader would read; false when the file does not walk as a module.
bool find_instruments(const Bytes& file, std::vector<InstrumentPlace>& instruments, size_t& end)
{
    if (file.size() < INSTRUMENT_COUNT_AT + 2 ||
        std::memcmp(file.data(), XM_ID, sizeof XM_ID - 1) != 0) {
        return false;
    }
    size_t at = HEADER_SIZE_AT + get_u32(file, HEADER_SIZE_AT);
    const uint32_t pattern_count = get_u16(file, PATTERN_COUNT_AT);
    const uint32_t instrument_count = get_u16(file, INSTRUMENT_COUNT_AT);
    for (uint32_t p = 0; p < pattern_count; ++p) {
        if (at + PATTERN_HEADER_BYTES > file.size()) return false;
        at += PATTERN_HEADER_BYTES + get_u16(file, at + PACKED_SIZE_AT);
    }
    for (uint32_t i = 0; i < instrument_count; ++i) {
        if (at + SAMPLE_COUNT_AT + 2 > file.size()) return false;
        InstrumentPlace instrument{at, at + get_u32(file, at), {}};
        const uint32_t count = get_u16(file, at + SAMPLE_COUNT_AT);
        at = instrument.samples_at + SAMPLE_HEADER_BYTES * count;
        if (at > file.size()) return false;
        for (uint32_t j = 0; j < count; ++j) {
            const size_t header = instrument.samples_at + SAMPLE_HEADER_BYTES * j;
            const bool sixteen_bit = (file[header + SAMPLE_TYPE_AT] & SIXTEEN_BIT) != 0;
            uint32_t bytes = get_u32(file, header);
            if (sixteen_bit) bytes &= ~1u;  // 16-bit lengths are halved into frames
            instrument.samples.push_back({at, bytes, sixteen_bit});
            at += bytes;
        }
        instruments.push_back(instrument);
    }
    end = at;
    return at <= file.size();
}

// The sample header's length, loop start and loop length scaled as its data shrinks to `to` bytes.
void scale_sample_header(Bytes& out, size_t header, const SampleData& sample, uint32_t to)
{
    for (size_t field = 0; field < 4 * SAMPLE_SIZE_FIELDS; field += 4) {
        uint32_t value = uint32_t(uint64_t{get_u32(out, header + field)} * to / sample.bytes);
        set_u32(out, header + field, sample.sixteen_bit ? value & ~1u : value);
    }
}

// The largest share such that every sample keeping at most that many bytes of its data leaves
// the module within max_len.
uint32_t data_share(const std::vector<InstrumentPlace>& instruments, size_t end, size_t max_len)
{
    std::vector<uint32_t> sizes;
    uint64_t data_bytes = 0;
    for (const InstrumentPlace& instrument : instruments) {
        for (const SampleData& sample : instrument.samples) {
            sizes.push_back(sample.bytes);
            data_bytes += sample.bytes;
        }
    }
    std::sort(sizes.begin(), sizes.end());
    const uint64_t structure = end - data_bytes;
    uint64_t room = max_len > structure ? max_len - structure : 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint64_t even_share = room / (sizes.size() - i);
        if (sizes[i] > even_share) return uint32_t(even_share) & ~1u;
        room -= sizes[i];
    }
    return UINT32_MAX;
}

// The module with each sample's data cut to the share, its header scaled to match.
Bytes cut_samples(const Bytes& file, const std::vector<InstrumentPlace>& instruments, size_t end,
                  size_t max_len)
{
    const uint32_t share = data_share(instruments, end, max_len);
    const size_t first = instruments.empty() ? end : instruments[0].start;
    const uint8_t* bytes = file.data();
    Bytes out(bytes, bytes + first);
    for (const InstrumentPlace& instrument : instruments) {
        const size_t headers = instrument.samples.size() * SAMPLE_HEADER_BYTES;
        out.insert(out.end(), bytes + instrument.start, bytes + instrument.samples_at + headers);
        size_t header = out.size() - headers;
        for (const SampleData& sample : instrument.samples) {
            if (sample.bytes > share) scale_sample_header(out, header, sample, share);
            header += SAMPLE_HEADER_BYTES;
        }
        for (const SampleData& sample : instrument.samples) {
            out.insert(out.end(), bytes + sample.at,
                       bytes + sample.at + std::min(sample.bytes, share));
        }
    }
    return out;
}

Bytes seed_of(const Bytes& file, size_t max_len)
{
    std::vector<InstrumentPlace> instruments;
    size_t end = 0;
    Bytes seed = file;
    if (file.size() > max_len && find_instruments(file, instruments, end)) {
        seed = cut_samples(file, instruments, end, max_len);
    }
    if (seed.size() > max_len) seed.resize(max_len);
    return seed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR MAX_LEN FILE...\n");
        return 2;
    }
    const fs::path out_dir = argv[1];
    const size_t max_len = std::strtoul(argv[2], nullptr, 10);
    if (max_len == 0) {
        std::fprintf(stderr, "fuzz_seeds: MAX_LEN must be a positive number, not %s\n", argv[2]);
        return 2;
    }
    fs::create_directories(out_dir);
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", argv[i]);
            return 1;
        }
        const Bytes seed = seed_of(file, max_len);
        std::ofstream(out_dir / fs::path(argv[i]).filename(), std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
    return 0;
}
