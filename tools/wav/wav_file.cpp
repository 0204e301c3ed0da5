#include "tools/wav/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "mixer/output_stream.h"
#include "platform/sound_device.h"

namespace {

constexpr uint16_t CHANNELS = 2;
constexpr uint16_t BITS_PER_VALUE = 16;
constexpr uint32_t BYTES_PER_VALUE = BITS_PER_VALUE / 8;
static_assert(BYTES_PER_FRAME == CHANNELS * BYTES_PER_VALUE, "the mixer's frames as they are");
constexpr uint32_t HEADER_SIZE = 44;
constexpr uint32_t FORMAT_CHUNK_SIZE = 16;
constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFu - HEADER_SIZE;  // the 32-bit RIFF sizes
constexpr int32_t VALUES_PER_WRITE = 4096;
constexpr int MOST_LINKS = 40;  // followed in a row, as the system follows them

void put_u16(uint8_t*& out, uint32_t value)
{
    *out++ = uint8_t(value);
    *out++ = uint8_t(value >> 8);
}

void put_u32(uint8_t*& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

void put_tag(uint8_t*& out, const char* tag)
{
    std::memcpy(out, tag, 4);
    out += 4;
}

bool write_header(FILE* file, uint32_t data_bytes)
{
    uint8_t header[HEADER_SIZE];
    uint8_t* out = header;
    put_tag(out, "RIFF");
    put_u32(out, HEADER_SIZE - 8 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, FORMAT_CHUNK_SIZE);
    put_u16(out, WAVE_FORMAT_PCM);
    put_u16(out, CHANNELS);
    put_u32(out, OUTPUT_RATE);
    put_u32(out, OUTPUT_RATE * BYTES_PER_FRAME);
    put_u16(out, BYTES_PER_FRAME);
    put_u16(out, BITS_PER_VALUE);
    put_tag(out, "data");
    put_u32(out, data_bytes);
    return std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

// The temporary names of the files being written, for the signal handler, which may only
// unlink them.
constexpr int MOST_UNFINISHED = 64;
std::atomic<char*> unfinished_paths[MOST_UNFINISHED];

void remove_unfinished_and_end(int signal_number)
{
    for (std::atomic<char*>& path : unfinished_paths) {
        const char* name = path.load();
        if (name != nullptr) unlink(name);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

int note_unfinished(const std::string& temporary)
{
    for (int i = 0; i < MOST_UNFINISHED; ++i) {
        if (unfinished_paths[i].load() != nullptr) continue;
        char* copy = static_cast<char*>(std::malloc(temporary.size() + 1));
        std::memcpy(copy, temporary.c_str(), temporary.size() + 1);
        unfinished_paths[i].store(copy);
        return i;
    }
    return -1;
}

void forget_unfinished(WavFile* wav, bool remove)
{
    if (wav->unfinished < 0) return;
    char* name = unfinished_paths[wav->unfinished].exchange(nullptr);
    if (remove) unlink(name);
    std::free(name);
    wav->unfinished = -1;
}

// The file that writing to `path` makes: the end of its symbolic links, also where that file
// does not exist yet.
std::filesystem::path written_path(const char* path)
{
    std::error_code error;
    std::filesystem::path target = path;
    for (int links = 0; links < MOST_LINKS && std::filesystem::is_symlink(target, error); ++links) {
        const std::filesystem::path to = std::filesystem::read_symlink(target, error);
        if (error) break;
        target = target.parent_path() / to;
    }
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(target, error);
    return canonical.empty() ? target : canonical;
}

// The temporary name beside `path`: its name and ".PID.partial", the name cut short (at a whole
// UTF-8 character) where the two would pass the longest name that a folder takes. Only the
// final name has to fit.
std::string temporary_name(const std::string& path)
{
    const std::string suffix = std::string(".").append(std::to_string(getpid())).append(".partial");
    const size_t slash = path.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    size_t name_end = path.size();
    if (name_end - name_start + suffix.size() > NAME_MAX) {
        name_end = name_start + NAME_MAX - suffix.size();
        while (name_end > name_start && (uint8_t(path[name_end]) & 0xC0) == 0x80) --name_end;
    }
    return path.substr(0, name_end) + suffix;
}

// A plain file, or none yet, is written under a temporary name beside it (beside the file
// that a symbolic link names), which close_wav renames; anything else is written as it is.
FILE* create(WavFile* wav, const char* path)
{
    struct stat status;
    if (std::strcmp(path, STDOUT_PATH) == 0) return stdout;
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return std::fopen(path, "wb");
    wav->path = written_path(path).string();
    const std::string temporary = temporary_name(wav->path);
    wav->unfinished = note_unfinished(temporary);
    if (wav->unfinished < 0) {
        errno = EMFILE;
        return nullptr;
    }
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        if (descriptor >= 0) close(descriptor);
        forget_unfinished(wav, descriptor >= 0);
        errno = error;
    }
    return file;
}

bool fail(WavFile* wav, int error)
{
    if (wav->error == 0) wav->error = error != 0 ? error : EIO;  // a short write may not say
    return false;
}

// Closes the file and gives it its name when all went well; true then.
bool finish(WavFile* wav, bool written)
{
    if (wav->file != stdout) {
        if (std::fclose(wav->file) != 0) written = fail(wav, errno);
    } else if (std::fflush(wav->file) != 0) {
        written = fail(wav, errno);
    }
    wav->file = nullptr;
    if (written && wav->unfinished >= 0 &&
        std::rename(unfinished_paths[wav->unfinished].load(), wav->path.c_str()) != 0)
        written = fail(wav, errno);
    forget_unfinished(wav, !written);
    return written;
}

}  // namespace

void clean_up_wavs_on_signals()
{
    // A signal that the program was started ignoring (in the background, under nohup) stays
    // ignored. SIGHUP comes when the terminal or the session that ran the program closes.
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM})
        if (std::signal(signal_number, remove_unfinished_and_end) == SIG_IGN)
            std::signal(signal_number, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool open_wav(WavFile* wav, const char* path, uint32_t expected_frames)
{
    *wav = {};
    wav->path = path;
    wav->header_bytes =
        uint32_t(std::min(uint64_t{expected_frames} * BYTES_PER_FRAME, MAX_DATA_BYTES));
    wav->file = create(wav, path);
    if (wav->file == nullptr) return fail(wav, errno);
    // A plain file that is written as it is (standard output sent to one) claims no sound
    // until close_wav gives it the real sizes, so that it never looks whole before then; not
    // one opened for appending, where the header cannot be written again.
    struct stat status;
    const int descriptor = fileno(wav->file);
    if (wav->unfinished < 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        (fcntl(descriptor, F_GETFL) & O_APPEND) == 0)
        wav->header_bytes = 0;
    if (!write_header(wav->file, wav->header_bytes)) {
        fail(wav, errno);
        finish(wav, false);
        return false;
    }
    return true;
}

bool append_wav(WavFile* wav, const uint8_t* bytes, size_t count)
{
    if (wav->file == nullptr || wav->error != 0) return false;
    if (wav->data_bytes + count > MAX_DATA_BYTES) return fail(wav, EFBIG);
    if (std::fwrite(bytes, 1, count, wav->file) != count) return fail(wav, errno);
    wav->data_bytes += count;
    return true;
}

bool append_wav_pcm(WavFile* wav, const int16_t* pcm, int32_t frame_count)
{
    uint8_t bytes[BYTES_PER_VALUE * VALUES_PER_WRITE];
    const int32_t values = frame_count * CHANNELS;
    for (int32_t first = 0; first < values; first += VALUES_PER_WRITE) {
        const int32_t count = std::min(values - first, VALUES_PER_WRITE);
        uint8_t* out = bytes;
        for (int32_t i = 0; i < count; ++i) put_u16(out, uint16_t(pcm[first + i]));
        if (!append_wav(wav, bytes, size_t(count) * BYTES_PER_VALUE)) return false;
    }
    return true;
}

bool close_wav(WavFile* wav)
{
    if (wav->file == nullptr) return false;
    bool written = wav->error == 0;
    if (written && wav->data_bytes != wav->header_bytes &&
        (std::fseek(wav->file, 0, SEEK_SET) != 0 ||
         !write_header(wav->file, uint32_t(wav->data_bytes))))
        written = fail(wav, errno);
    return finish(wav, written);
}

void discard_wav(WavFile* wav)
{
    if (wav->file != nullptr) finish(wav, false);
}
