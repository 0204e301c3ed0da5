// Loads every input as a module, reads all that the Song then offers the replayer, so that the
// sanitizers see any cell or frame that lies outside what was allocated, renders two seconds of
// it offline and releases it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mixer/offline_render.h"
#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "support/xm_builder.h"

namespace {

// Kept in 64 bits to match the count that count_frames adds up, so the equality check needs no
// cast.
constexpr int64_t RENDER_FRAMES = int64_t{2} * OUTPUT_RATE;

// Volatile makes the compiler carry out each store, so the reads that feed it cannot be dropped as
// unused.
volatile uint32_t sink;

// Aborts instead of using assert, so the checks also run in builds that define NDEBUG, and a
// broken rule ends the run as a crash.
void require(bool condition)
{
    if (!condition) std::abort();
}

// The range checks come before the loops that index by the values they check.
void read_everything(const Song* song)
{
    require(song->channel_count >= 1 && song->song_length <= ORDER_TABLE_SIZE);
    require(song->pattern_slots >= song->used_patterns);
    // An order entry picks a pattern directly, so it is held against the allocated slots and not
    // only the used patterns.
    for (int i = 0; i < song->song_length; ++i) require(song->order_table[i] < song->pattern_slots);
    for (int p = 0; p < song->pattern_slots; ++p) {
        const Pattern& pattern = song->patterns[p];
        int64_t cells = int64_t{pattern.row_count} * song->channel_count;
        for (int64_t c = 0; c < cells; ++c) {
            require(pattern.cells[c].note != 97 && pattern.cells[c].instrument <= 128);
            sink = sink + pattern.cells[c].effect;
        }
    }
    for (int i = 0; i < song->instrument_count; ++i) {
        const Instrument& instrument = song->instruments[i];
        require(instrument.volume_point_count <= FILE_ENVELOPE_POINTS);
        require(instrument.panning_point_count <= FILE_ENVELOPE_POINTS);
        for (const Sample* sample : instrument.samples) {
            require(sample != nullptr);
            if (sample->length == 0) continue;
            // Widened first, because a 32-bit sum could wrap round and pass.
            require(uint64_t{sample->loop_start} + sample->loop_length <= sample->length);
            // Reads on past the length, since the guard frames must be allocated too.
            for (uint32_t k = 0; k < sample->length + SAMPLE_GUARD_FRAMES; ++k) {
                sink = sink + uint16_t(sample->data[k]);
            }
        }
    }
}

bool count_frames(const int16_t* pcm, int32_t frame_count, void* context)
{
    *static_cast<int64_t*>(context) += frame_count;
    // Touches both ends of the interleaved stereo block: with 4 frames, values 0 and 7. This needs
    // at least one frame.
    sink = sink + uint16_t(pcm[0]) + uint16_t(pcm[2 * frame_count - 1]);
    return true;
}

void render_two_seconds(Song* song)
{
    int64_t rendered = 0;
    render_offline(song, RENDER_FRAMES, count_frames, &rendered);
    require(rendered == RENDER_FRAMES);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    Song* song = load_song_from_bytes(bytes);
    if (song) {
        read_everything(song);
        render_two_seconds(song);
    }
    // Also runs when the loader rejected the input and song is null.
    free_song(song);
    return 0;
}
