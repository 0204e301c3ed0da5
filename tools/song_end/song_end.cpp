#include "tools/song_end/song_end.h"

#include <array>
#include <map>
#include <set>
#include <vector>

#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"
#include "replay/cell_lookup.h"
#include "replay/sequencer.h"
#include "replay/track_channel.h"

namespace {

constexpr int64_t PASS_LIMIT_FRAMES = int64_t{PASS_LIMIT_MINUTES} * 60 * OUTPUT_RATE;

// The loop counts of every track as a row begins, before the row's own loop effects count.
// An E6y count is at most 15.
using LoopCounts = std::array<uint8_t, TRACK_CHANNELS>;

struct LoopedRow {
    int32_t order;
    int32_t row;
    LoopCounts counts;
    auto operator<=>(const LoopedRow&) const = default;
};

// The rows a pass has played, each with the loop counts it was entered with. Rows entered
// outside any loop, nearly all of them, are one stamp per row of the order list: the pass
// that last played it. Rows inside a loop are kept whole and forgotten at each new pass.
class PlayedRows {
public:
    explicit PlayedRows(const Song* song)
    {
        const int32_t orders = song->song_length > 0 ? song->song_length : 1;
        int32_t slots = 0;
        for (int32_t order = 0; order < orders; ++order) {
            first_slot_.push_back(slots);
            slots += order_row_count(song, order) > 0 ? order_row_count(song, order) : 1;
        }
        first_slot_.push_back(slots);
        pass_played_.assign(size_t(slots), 0);
    }

    void start_pass(int32_t pass)
    {
        pass_ = pass;
        looped_.clear();
    }

    // False when the pass has played this row with these counts already; notes it otherwise.
    bool note(int32_t order, int32_t row, const LoopCounts& counts)
    {
        const int32_t slot = slot_of(order, row);
        if (slot >= 0 && counts == LoopCounts{}) {
            if (pass_played_[size_t(slot)] == pass_) return false;
            pass_played_[size_t(slot)] = uint16_t(pass_);
            return true;
        }
        return looped_.insert({order, row, counts}).second;
    }

private:
    int32_t slot_of(int32_t order, int32_t row) const
    {
        if (order < 0 || order + 1 >= int32_t(first_slot_.size()) || row < 0) return -1;
        const int32_t slot = first_slot_[size_t(order)] + row;
        return slot < first_slot_[size_t(order) + 1] ? slot : -1;
    }

    std::vector<int32_t> first_slot_;    // per order position, and one past the last
    std::vector<uint16_t> pass_played_;  // per row slot: the pass that played it (from 1)
    std::set<LoopedRow> looped_;
    int32_t pass_ = 0;
};

LoopCounts loop_counts(const Song* song)
{
    LoopCounts counts{};
    for (int32_t t = 0; t < played_track_count(song); ++t)
        counts[size_t(t)] = uint8_t(track_channels[t].loop_count);
    return counts;
}

// Everything that decides where playback goes and how long its ticks last, as a pass begins
// (its first row entered and processed): two passes that begin alike are alike.
std::vector<int32_t> pass_start_state(const Song* song, const LoopCounts& counts)
{
    std::vector<int32_t> state = {song->order,      song->row,       song->next_order,
                                  song->next_row,   song->tick,      song->speed,
                                  song->samples_per_tick, song->pattern_delay_ticks};
    state.insert(state.end(), counts.begin(), counts.end());
    for (int32_t t = 0; t < played_track_count(song); ++t) {
        state.push_back(track_channels[t].loop_row);
        state.push_back(track_channels[t].loop_count);
    }
    return state;
}

// The ticks of the row just entered that follow its first one. Nothing on those ticks moves
// the position or changes the tempo, the speed or the pattern delay, so the search passes over
// them at once, as song_tick would leave the song after the last of them.
int32_t skip_row_ticks(Song* song)
{
    if (song->tick == 0) return 0;
    const int32_t left = song->speed + song->pattern_delay_ticks - song->tick;
    song->tick = 0;
    song->pattern_delay_ticks = 0;
    return left;
}

struct PassStart {
    int64_t ticks;
    int64_t frames;
};

// Passes are alike from `first` on, every `period` passes: where pass `pass` begins.
PassStart repeated_start(const std::vector<PassStart>& starts, int32_t first, int32_t period,
                         int32_t pass)
{
    const PassStart& from = starts[size_t(first)];
    const PassStart& to = starts[size_t(first + period)];
    const int64_t turns = (pass - first) / period;
    const PassStart& within = starts[size_t(first + (pass - first) % period)];
    return {within.ticks + turns * (to.ticks - from.ticks),
            within.frames + turns * (to.frames - from.frames)};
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

SongEnd find_song_end(Song* song, int32_t passes, int64_t frame_limit)
{
    reset_playback(song);
    PlayedRows played(song);
    std::vector<PassStart> starts = {{0, 0}, {0, 0}};  // by pass, from 1
    std::map<std::vector<int32_t>, int32_t> pass_by_start;
    SongEnd end = {0, 0, true};
    int32_t pass = 1;
    played.start_pass(pass);
    bool pass_begins = true;
    while (end.frames <= frame_limit) {
        const LoopCounts counts = loop_counts(song);
        song_tick(song);
        if (!played.note(song->order, song->row, counts)) {
            if (pass == passes) break;  // this row begins the next pass
            played.start_pass(++pass);
            played.note(song->order, song->row, counts);
            starts.push_back({end.ticks, end.frames});
            pass_begins = true;
        }
        if (pass_begins) {
            pass_begins = false;
            const auto [alike, first_time] =
                pass_by_start.try_emplace(pass_start_state(song, counts), pass);
            if (!first_time) {
                const int32_t first = alike->second;
                const PassStart last = repeated_start(starts, first, pass - first, passes + 1);
                end.ticks = last.ticks;
                end.frames = last.frames;
                break;
            }
        }
        const int64_t ticks = 1 + skip_row_ticks(song);
        const int64_t tick_frames = song->samples_per_tick;
        const int64_t pass_frames = end.frames - starts[size_t(pass)].frames;
        if (pass_frames + ticks * tick_frames >= PASS_LIMIT_FRAMES) {
            const int64_t cut = (PASS_LIMIT_FRAMES - pass_frames + tick_frames - 1) / tick_frames;
            end.ticks += cut;  // up to the first tick that reaches the limit
            end.frames += cut * tick_frames;
            end.reached = false;
            break;
        }
        end.ticks += ticks;
        end.frames += ticks * tick_frames;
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
