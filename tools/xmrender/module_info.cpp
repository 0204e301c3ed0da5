#include "module_info.h"

#include <cstdio>

#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "module_messages.h"
#include "song_end/song_end.h"

namespace {

constexpr int32_t PATTERN_COUNT_OFFSET = 70;  // the file's count; the Song keeps its slots
// The bound that ended the pass, by SongEnd::cut; null when the song came round.
constexpr const char* PASS_CUT_BY[] = {"null", "\"minutes\"", "\"rows\""};

int32_t count_samples(const Song* song)
{
    int32_t samples = 0;
    for (int32_t i = 0; i < song->instrument_count; ++i)
        samples += song->instruments[i].sample_count;
    return samples;
}

}  // namespace

int print_module_info(const char* path)
{
    ModuleHeader header;
    Song* song = open_module(path, INFO_MESSAGES, &header);
    if (!song) return 1;
    const uint8_t* count = header.bytes + PATTERN_COUNT_OFFSET;
    const SongEnd end = find_song_end(song, 1);
    std::printf(
        "{\"channels\": %d, \"patterns\": %d, \"pattern_slots\": %d, \"instruments\": %d, "
        "\"samples\": %d, \"song_length\": %d, \"restart_position\": %d, \"linear\": %s, "
        "\"speed\": %d, \"bpm\": %d, \"pass_cut\": %s, \"duration\": %.3f, \"frames\": %lld}\n",
        song->channel_count, count[0] | count[1] << 8, song->pattern_slots, song->instrument_count,
        count_samples(song), song->song_length, song->restart_position,
        (song->flags & LINEAR_FREQUENCY_TABLE) ? "true" : "false", song->default_speed,
        song->default_bpm, PASS_CUT_BY[size_t(end.cut)], double(end.frames) / OUTPUT_RATE,
        static_cast<long long>(end.frames));
    free_song(song);
    return 0;
}
