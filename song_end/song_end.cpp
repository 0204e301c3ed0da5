#include "song_end/song_end.h"

#include <array>
#include <climits>
#include <iterator>
#include <map>
#include <vector>

#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"
#include "replay/cell_lookup.h"
#include "replay/sequencer.h"
#include "replay/track_channel.h"

namespace {

// The loop counts of every track as a row begins, before the row's own loop effects count.
// An E6y count is at most 15.
using LoopCounts = std::array<uint8_t, TRACK_CHANNELS>;

struct RunKey {
    int32_t order;
    LoopCounts counts;
    auto operator<=>(const RunKey&) const = default;
};

// The rows a pass has played, each with the loop counts it was entered with, kept as runs of
// rows played one after another in one order position with the same counts: a pass has few
// runs however many rows it plays, and a row that extends the current run is noted at once.
class PlayedRows {
public:
    void start_pass()
    {
        runs_.clear();
        rows_ = nullptr;
    }

    // False when the pass has played this row with these counts already; notes it otherwise.
    bool note(int32_t order, int32_t row, const LoopCounts& counts)
    {
        if (rows_ != nullptr && row == run_->second + 1 && order == key_.order &&
            counts == key_.counts) {
            if (row == next_run_start_) return false;
            run_->second = row;
            return true;
        }
        key_ = {order, counts};
        rows_ = &runs_[key_];
        const auto next = rows_->upper_bound(row);
        if (next != rows_->begin() && std::prev(next)->second >= row) {
            rows_ = nullptr;
            return false;
        }
        run_ = rows_->emplace_hint(next, row, row);
        next_run_start_ = next == rows_->end() ? INT32_MAX : next->first;
        return true;
    }

private:
    using Runs = std::map<int32_t, int32_t>;  // first row to last row
    std::map<RunKey, Runs> runs_;
    RunKey key_ = {};  // of the current run
    Runs* rows_ = nullptr;
    Runs::iterator run_;
    int32_t next_run_start_ = INT32_MAX;  // where the current run meets a run played before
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
    std::vector<int32_t> state = {
        song->order, song->row,   song->next_order,       song->next_row,
        song->tick,  song->speed, song->samples_per_tick, song->pattern_delay_ticks};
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
    int64_t rows;
};

// Passes are alike from `first` on, every `period` passes: where pass `pass` begins.
PassStart repeated_start(const std::vector<PassStart>& starts, int32_t first, int32_t period,
                         int32_t pass)
{
    const PassStart& from = starts[size_t(first)];
    const PassStart& to = starts[size_t(first) + size_t(period)];
    const int64_t turns = (pass - first) / period;
    const PassStart& within = starts[size_t(first) + size_t((pass - first) % period)];
    return {within.ticks + turns * (to.ticks - from.ticks),
            within.frames + turns * (to.frames - from.frames),
            within.rows + turns * (to.rows - from.rows)};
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
    PlayedRows played;
    std::vector<PassStart> starts = {{0, 0, 0}, {0, 0, 0}};  // by pass, from 1
    std::map<std::vector<int32_t>, int32_t> pass_by_start;
    SongEnd end = {0, 0, 0, Bound::NONE, Bound::NONE};
    const int64_t row_limit = frame_limit / SHORTEST_EFFECT_ROW_FRAMES;
    int64_t rows = 0;
    int32_t pass = 1;
    played.start_pass();
    bool pass_begins = true;
    for (;; ++rows) {
        if (end.frames > frame_limit || rows > row_limit) {
            end.too_long = end.frames > frame_limit ? Bound::FRAMES : Bound::ROWS;
            break;
        }
        const LoopCounts counts = loop_counts(song);
        song_tick(song);
        if (!played.note(song->order, song->row, counts)) {
            if (pass == passes) break;  // this row begins the next pass
            played.start_pass();
            ++pass;
            played.note(song->order, song->row, counts);
            starts.push_back({end.ticks, end.frames, rows});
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
                end.too_long = last.frames > frame_limit ? Bound::FRAMES
                               : last.rows > row_limit   ? Bound::ROWS
                                                         : Bound::NONE;
                pass = passes;
                break;
            }
        }
        const int64_t ticks = 1 + skip_row_ticks(song);
        const int64_t tick_frames = song->samples_per_tick;
        const int64_t pass_frames = end.frames - starts[size_t(pass)].frames;
        if (rows - starts[size_t(pass)].rows == PASS_LIMIT_ROWS) {
            end.cut = Bound::ROWS;
            break;
        }
        if (pass_frames + ticks * tick_frames >= PASS_LIMIT_FRAMES) {
            const int64_t cut = (PASS_LIMIT_FRAMES - pass_frames + tick_frames - 1) / tick_frames;
            end.ticks += cut;  // up to the first tick that reaches the limit
            end.frames += cut * tick_frames;
            end.cut = Bound::FRAMES;
            break;
        }
        end.ticks += ticks;
        end.frames += ticks * tick_frames;
    }
    end.passes = pass;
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
