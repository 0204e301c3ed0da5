/*
 * Turns song records into file bytes and feeds such bytes to the loader through stream callbacks
 * that read memory. build_xm leaves the encoding to write_xm; load_song_from_bytes publishes its
 * vector in loading_bytes, where bytes_open picks it up, and each handle then keeps its own
 * position. Because that pointer is shared, only one load can run at a time.
 */
#include "support/xm_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "support/crc32.h"

namespace {

// The stream callbacks over the bytes that load_song_from_bytes was given.
struct ByteFile {
    // Borrowed, not copied: the vector must outlive the handle.
    const std::vector<uint8_t>* bytes;
    int64_t position;
};

const std::vector<uint8_t>* loading_bytes = nullptr;

void* bytes_open(const char*)
{
    if (!loading_bytes) return nullptr;
    return new ByteFile{loading_bytes, 0};
}

void bytes_close(void* handle)
{
    delete static_cast<ByteFile*>(handle);
}

int32_t bytes_read(void* buffer, int32_t count, void* handle)
{
    auto* file = static_cast<ByteFile*>(handle);
    int64_t size = int64_t(file->bytes->size());
    // Near the end the count shrinks to what is left: at position 90 of 100, a request for 20
    // gives 10. A negative count gives 0.
    int64_t n = std::clamp<int64_t>(std::min<int64_t>(count, size - file->position), 0, size);
    if (n > 0) std::memcpy(buffer, file->bytes->data() + file->position, size_t(n));
    file->position += n;
    return int32_t(n);
}

void bytes_seek(void* handle, int32_t offset, uint8_t mode)
{
    auto* file = static_cast<ByteFile*>(handle);
    int64_t size = int64_t(file->bytes->size());
    if (mode == SEEK_FROM_START) file->position = offset;
    if (mode == SEEK_FROM_CURRENT) file->position += offset;
    if (mode == SEEK_FROM_END) file->position = size + offset;
    // Seeks beyond either end stop there, which keeps the remaining size in bytes_read from going
    // negative.
    file->position = std::clamp<int64_t>(file->position, 0, size);
}

int32_t bytes_tell(void* handle)
{
    return int32_t(static_cast<ByteFile*>(handle)->position);
}

// With WRITE_BUILT_MODULES_TO set to a folder, every module built is also written there, named
// by a hash of its bytes: the unit tests run so give the fuzz target its seeds.
void write_when_asked(const std::vector<uint8_t>& bytes)
{
    const char* folder = std::getenv("WRITE_BUILT_MODULES_TO");
    if (!folder) return;
    // Equal modules get equal names, so building one again rewrites its file instead of adding
    // another.
    const uint32_t crc = crc32_finish(crc32_update(CRC32_START, bytes.data(), bytes.size()));
    char name[32];
    std::snprintf(name, sizeof name, "/built-%08x.xm", static_cast<unsigned>(crc));
    if (FILE* file = std::fopen((folder + std::string(name)).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace

std::vector<uint8_t> build_xm(const XmSong& song)
{
    std::vector<uint8_t> bytes = write_xm(song);
    write_when_asked(bytes);
    return bytes;
}

void put_cell(XmSong& song, int pattern, int row, int channel, NoteCell cell)
{
    // Also creates any patterns skipped on the way, with default rows.
    if (int(song.patterns.size()) <= pattern) song.patterns.resize(pattern + 1);
    XmPattern& target = song.patterns[pattern];
    size_t cell_count = size_t(target.rows) * song.channels;
    if (target.cells.size() < cell_count) target.cells.resize(cell_count, NoteCell{});
    // Cells lie row by row: with 4 channels, row 2, channel 1 is cell 9. Set the channel count
    // before placing cells, since changing it later moves what is already stored.
    target.cells[size_t(row) * song.channels + channel] = cell;
}

XmSample sample_8bit(std::vector<int16_t> frames)
{
    XmSample sample;
    sample.frames = std::move(frames);
    return sample;
}

XmSample sample_16bit(std::vector<int16_t> frames)
{
    XmSample sample = sample_8bit(std::move(frames));
    sample.sixteen_bit = true;
    return sample;
}

XmInstrument instrument_with(XmSample sample)
{
    XmInstrument instrument;
    instrument.samples.push_back(std::move(sample));
    return instrument;
}

Song* load_song_from_bytes(const std::vector<uint8_t>& bytes, SampleLoader sample_loader)
{
    set_stream_callbacks(bytes_open, bytes_close, bytes_read, bytes_seek, bytes_tell);
    loading_bytes = &bytes;
    Song* song = load_song("bytes", sample_loader);
    // From here bytes_open returns null, so the callbacks left installed cannot reach a vector the
    // caller may have destroyed.
    loading_bytes = nullptr;
    return song;
}
