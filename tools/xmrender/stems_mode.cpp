/*
 * Renders all tracks side by side in a single run over the song, with one open WAV file and one
 * float buffer for each. Every block is mixed by mix_block, converted to 16 bits and appended stem
 * by stem. A failure anywhere clears a shared written flag, which ends the loop and makes
 * close_stems discard the files still open.
 */
#include "stems_mode.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "mixer/mix_voices.h"
#include "mixer/output_stream.h"
#include "overwrite_check.h"
#include "replay/cell_lookup.h"
#include "replay/track_channel.h"
#include "tools/wav/wav_file.h"

namespace {

constexpr int32_t VALUES_PER_FRAME = 2;

struct Stem {
    std::string path;
    WavFile wav;
    std::vector<float> mix;  // one block
};

// Two digits are a minimum: track 0 becomes 01.wav, track 99 becomes 100.wav.
std::string stem_path(const char* dir, int32_t track)
{
    char name[16];
    std::snprintf(name, sizeof name, "%02d.wav", track + 1);
    return (std::filesystem::path(dir) / name).string();
}

// One block of every track, cut at the ticks as fill_block cuts the mix: each track's two
// voices mixed into its own buffer.
void mix_block(Song* song, std::vector<Stem>& stems)
{
    for (Stem& stem : stems) std::fill(stem.mix.begin(), stem.mix.end(), 0.0f);
    run_block_ticks(song, [&stems](int32_t done, int32_t frame_count) {
        for (int32_t t = 0; t < int32_t(stems.size()); ++t) {
            // done counts frames, the buffer holds two floats for each: a span starting at frame
            // 100 begins at element 200.
            float* out = stems[t].mix.data() + size_t(done) * VALUES_PER_FRAME;
            mix_one_voice(t, out, frame_count);
            mix_one_voice(t + TRACK_CHANNELS, out, frame_count);
        }
    });
}

// Returns false so that a caller can report and clear its written flag in one statement.
bool fail(const Stem& stem)
{
    std::fprintf(stderr, "xmrender: %s: %s\n", stem.path.c_str(), std::strerror(stem.wav.error));
    return false;
}

// Every stem whole, or none left behind but those already closed.
bool close_stems(std::vector<Stem>& stems, bool written)
{
    // If one close fails, written turns false and the stems after it are discarded rather than
    // closed.
    for (Stem& stem : stems) {
        if (!written) {
            discard_wav(&stem.wav);
        } else if (stem.wav.file != nullptr && !close_wav(&stem.wav)) {
            written = fail(stem);
        }
    }
    return written;
}

// All paths are checked before the first file is opened, so a refusal for the last track comes
// before any stem is begun.
bool open_stems(std::vector<Stem>& stems, int64_t frame_count, const RenderOptions& options)
{
    for (int32_t t = 0; t < int32_t(stems.size()); ++t) {
        stems[size_t(t)].path = stem_path(options.stems_dir, t);
        if (!may_write_over(stems[size_t(t)].path.c_str(), options.module_path, options.force))
            return false;
    }
    for (Stem& stem : stems)
        if (!open_wav(&stem.wav, stem.path.c_str(), uint32_t(frame_count))) return fail(stem);
    return true;
}

}  // namespace

int render_stems(Song* song, int64_t frame_count, const RenderOptions& options, Progress* progress)
{
    std::error_code error;
    std::filesystem::create_directories(options.stems_dir, error);
    if (error) {
        std::fprintf(stderr, "xmrender: %s: %s\n", options.stems_dir, error.message().c_str());
        return 1;
    }
    std::vector<Stem> stems(size_t(played_track_count(song)));
    if (!open_stems(stems, frame_count, options)) {
        close_stems(stems, false);
        return 1;
    }
    reset_playback(song);
    for (Stem& stem : stems) stem.mix.resize(size_t(block_frames) * VALUES_PER_FRAME);
    std::vector<int16_t> pcm(size_t(block_frames) * VALUES_PER_FRAME);
    bool written = true;
    for (int64_t done = 0; done < frame_count && written;) {
        mix_block(song, stems);
        // A whole block is always mixed, but the last one is cut on writing: with blocks of 1024,
        // 2500 frames are written as 1024, 1024 and 452.
        const int32_t n = int32_t(std::min<int64_t>(block_frames, frame_count - done));
        for (Stem& stem : stems) {
            convert_to_pcm16(pcm.data(), stem.mix.data(), block_frames);
            // After the first failure the other stems are skipped, which keeps it to one error
            // line.
            if (written && !append_wav_pcm(&stem.wav, pcm.data(), n)) written = fail(stem);
        }
        done += n;
        advance_progress(progress, n);
    }
    // The caller frees the song after this returns, so the global must not go on pointing at it.
    current_song = nullptr;
    return close_stems(stems, written) ? 0 : 1;
}
