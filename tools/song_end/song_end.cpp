#include "tools/song_end/song_end.h"

#include <set>
#include <vector>

#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"
#include "replay/cell_lookup.h"
#include "replay/sequencer.h"
#include "replay/track_channel.h"

namespace {

constexpr int64_t PASS_LIMIT_FRAMES = int64_t{PASS_LIMIT_MINUTES} * 60 * OUTPUT_RATE;

// A row as playback enters it: order position, row and the loop count of every track, taken
// before the row's own loop effects count.
using RowState = std::vector<int32_t>;

// The loop counts as a row tick begins, behind two entries for the order position and the row,
// which are known once the tick has entered the row.
RowState loop_counts(const Song* song)
{
    RowState state(2);
    for (int32_t t = 0; t < played_track_count(song); ++t) state.push_back(track_channels[t].loop_count);
    return state;
}

int64_t ticks_to_play = 0;  // song_end_tick's ticks left before the ramp-down

void silence_voices()
{
    for (int v = 0; v < MIXED_VOICES; ++v) {
        voice_pool[v].volume = 0;
        voice_pool[v].left_gain = 0;
        voice_pool[v].right_gain = 0;
    }
}

}  // namespace

SongEnd find_song_end(Song* song, int32_t passes)
{
    reset_playback(song);
    std::set<RowState> played;
    SongEnd end = {0, 0, true};
    int64_t pass_start = 0;
    for (int32_t pass = 1;;) {
        const bool row_tick = song->tick == 0;
        RowState state = row_tick ? loop_counts(song) : RowState();
        song_tick(song);
        if (row_tick) {
            state[0] = song->order;
            state[1] = song->row;
            if (!played.insert(state).second) {
                if (pass == passes) break;  // this row begins the next pass
                ++pass;
                played = {state};
                pass_start = end.frames;
            }
        }
        ++end.ticks;
        end.frames += song->samples_per_tick;
        if (end.frames - pass_start >= PASS_LIMIT_FRAMES) {
            end.reached = false;
            break;
        }
    }
    current_song = nullptr;
    return end;
}

int64_t frames_through_ramp_down(const SongEnd& end)
{
    return end.frames + ramp_frames;
}

void set_song_end(const SongEnd& end)
{
    ticks_to_play = end.ticks;
}

void song_end_tick(Song* song)
{
    if (ticks_to_play > 0) {
        --ticks_to_play;
        song_tick(song);
        return;
    }
    silence_voices();
    song->samples_per_tick = ramp_frames;
}
