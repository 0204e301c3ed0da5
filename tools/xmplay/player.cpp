#include "player.h"

#include <atomic>
#include <vector>

#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"
#include "replay/track_channel.h"
#include "song_end/song_end.h"

namespace {

constexpr int64_t WITHOUT_END = INT64_MAX;

// Row starts for the display, noted on the thread that renders: the row heard was rendered
// up to two seconds earlier, so a short history is kept, each entry its first frame and where
// it stands (order 8 bits, row 16, speed 16, BPM 16).
constexpr uint32_t ROW_HISTORY_SIZE = 1024;
struct RowStart {
    std::atomic<int64_t> frame;
    std::atomic<uint64_t> where;
};
RowStart row_history[ROW_HISTORY_SIZE];
std::atomic<uint32_t> rows_noted{0};

// The whole playback state at a row start, after the row's first tick: enough to play on
// from there. More than two seconds of rows at the fastest tempo (432 frames a row).
constexpr uint32_t SNAPSHOT_COUNT = 512;
struct Snapshot {
    int64_t frame;
    int64_t ticks_left;  // what song_end_tick plays after this tick
    Song song;
    TrackChannel channels[TRACK_CHANNELS];
    MixerVoice voices[MIXED_VOICES];
};
std::vector<Snapshot> snapshots;
uint32_t snapshots_taken = 0;

// The tick function's state. While the sound plays only the mixer thread touches it; the
// main thread sets it up while the sound is stopped.
int64_t tick_frame = 0;
int64_t previous_tick_frames = 0;
int64_t ticks_left = 0;  // a copy of song_end_tick's count, for the snapshots
bool ends_at_backward_move = false;
bool move_entering = false;  // the move's own step back is not the end
bool seconds_play = false;
Snapshot resume_state;
bool resuming = false;
int32_t move_to = -1;                  // the order position a resume goes to; -1 none
int32_t true_left_gain[MIXED_VOICES];  // the gains the replayer set, before the mutes
int32_t true_right_gain[MIXED_VOICES];

std::atomic<uint32_t> muted{0};
std::atomic<int64_t> play_end{0};

// The main thread's count of the frames heard.
int64_t start_frame = 0;  // of the sound's latest start
uint64_t device_frames = 0;
uint32_t last_bytes = 0;
bool paused = false;
int64_t held_frame = 0;

uint64_t packed_position(const Song* song)
{
    return uint64_t(song->order & 0xFF) << 48 | uint64_t(song->row & 0xFFFF) << 32 |
           uint64_t(song->speed & 0xFFFF) << 16 | uint64_t(song->bpm & 0xFFFF);
}

void note_row_start(const Song* song)
{
    const uint32_t count = rows_noted.load(std::memory_order_relaxed);
    RowStart& entry = row_history[count % ROW_HISTORY_SIZE];
    entry.where.store(packed_position(song), std::memory_order_relaxed);
    entry.frame.store(tick_frame, std::memory_order_relaxed);
    rows_noted.store(count + 1, std::memory_order_release);

    Snapshot& snapshot = snapshots[snapshots_taken++ % SNAPSHOT_COUNT];
    snapshot.frame = tick_frame;
    snapshot.ticks_left = ticks_left;
    snapshot.song = *song;
    for (int32_t t = 0; t < TRACK_CHANNELS; ++t) snapshot.channels[t] = track_channels[t];
    for (int32_t v = 0; v < MIXED_VOICES; ++v) snapshot.voices[v] = voice_pool[v];
}

bool is_muted(int32_t voice)
{
    return (muted.load(std::memory_order_relaxed) >> (voice % TRACK_CHANNELS) & 1) != 0;
}

// A muted track's voices keep silent gains between ticks; the replayer sees its own.
void bring_back_true_gains()
{
    for (int32_t v = 0; v < MIXED_VOICES; ++v) {
        if (!is_muted(v)) continue;
        voice_pool[v].left_gain = true_left_gain[v];
        voice_pool[v].right_gain = true_right_gain[v];
    }
}

void after_tick(const Song* song, bool row_start)
{
    for (int32_t v = 0; v < MIXED_VOICES; ++v) {
        true_left_gain[v] = voice_pool[v].left_gain;
        true_right_gain[v] = voice_pool[v].right_gain;
    }
    if (row_start) note_row_start(song);
    for (int32_t v = 0; v < MIXED_VOICES; ++v) {
        if (!is_muted(v)) continue;
        voice_pool[v].left_gain = 0;
        voice_pool[v].right_gain = 0;
    }
}

void set_ticks_left(int64_t ticks)
{
    ticks_left = ticks;
    set_song_end({ticks, 0, 0, Bound::NONE, Bound::NONE});
}

// The first tick of a resumed sound: the state kept at the row start, and a move from there.
void resume(Song* song)
{
    resuming = false;
    const TickFunction tick_function = song->tick_function;
    *song = resume_state.song;
    song->tick_function = tick_function;
    for (int32_t t = 0; t < TRACK_CHANNELS; ++t) track_channels[t] = resume_state.channels[t];
    for (int32_t v = 0; v < MIXED_VOICES; ++v) voice_pool[v] = resume_state.voices[v];
    tick_frame = resume_state.frame;
    previous_tick_frames = song->samples_per_tick;
    set_ticks_left(resume_state.ticks_left);
    if (move_to >= 0) {
        // The next tick starts the first row of that order position.
        song->next_order = move_to;
        song->next_row = 0;
        song->tick = 0;
        song->pattern_delay_ticks = 0;
        move_to = -1;
        if (!seconds_play) {
            set_ticks_left(WITHOUT_END);
            move_entering = true;
            play_end.store(WITHOUT_END);
        }
    }
    after_tick(song, true);
}

// After a move the play of passes ends where playback goes back to an earlier order position:
// the end of the pass it landed in.
void end_at_backward_move(const Song* song)
{
    if (move_entering) {
        move_entering = false;
        ends_at_backward_move = true;
        return;
    }
    if (!ends_at_backward_move || song->tick != 0) return;
    const int32_t next = song->next_order >= 0 ? song->next_order : song->order;
    if (next >= song->order) return;
    ends_at_backward_move = false;
    set_ticks_left(0);
    play_end.store(tick_frame + ramp_frames);
}

void play_tick(Song* song)
{
    if (resuming) {
        resume(song);
        return;
    }
    tick_frame += previous_tick_frames;
    bring_back_true_gains();
    end_at_backward_move(song);
    const bool row_start = song->tick == 0 && ticks_left > 0;
    song_end_tick(song);
    if (ticks_left > 0 && ticks_left != WITHOUT_END) --ticks_left;
    previous_tick_frames = song->samples_per_tick;
    after_tick(song, row_start);
}

// The latest kept row start at or before frame; null before the first.
const Snapshot* snapshot_at(int64_t frame, uint32_t* index)
{
    const uint32_t oldest = snapshots_taken > SNAPSHOT_COUNT ? snapshots_taken - SNAPSHOT_COUNT : 0;
    for (uint32_t i = snapshots_taken; i > oldest; --i) {
        const Snapshot& snapshot = snapshots[(i - 1) % SNAPSHOT_COUNT];
        if (snapshot.frame <= frame) {
            *index = i - 1;
            return &snapshot;
        }
    }
    return nullptr;
}

// Forgets the row starts from frame on, which the sound rendered but did not play.
void forget_rows_from(int64_t frame)
{
    uint32_t count = rows_noted.load();
    const uint32_t oldest = count > ROW_HISTORY_SIZE ? count - ROW_HISTORY_SIZE : 0;
    while (count > oldest && row_history[(count - 1) % ROW_HISTORY_SIZE].frame.load() >= frame)
        --count;
    rows_noted.store(count);
}

void stop_sound(Song* song)
{
    held_frame = heard_frames();
    stop_song(song);
}

// Starts the sound again from the row being heard at held_frame, going `step` order positions
// on from it when step is not 0.
bool start_from_held(Song* song, int32_t step)
{
    uint32_t index = 0;
    const Snapshot* snapshot = snapshot_at(held_frame, &index);
    if (snapshot == nullptr) return start_player(song);  // nothing heard yet: from the start
    resume_state = *snapshot;
    snapshots_taken = index;
    forget_rows_from(snapshot->frame);
    if (step != 0) {
        int32_t target = resume_state.song.order + step;
        if (target < 0) target = 0;
        if (target >= song->song_length) target = song->song_length - 1;
        move_to = target;
    }
    resuming = true;
    start_frame = snapshot->frame;
    device_frames = 0;
    last_bytes = 0;
    paused = false;
    return play_song(song);
}

}  // namespace

void set_up_player(Song* song, int64_t end_ticks, int64_t end_frame, bool seconds)
{
    snapshots.resize(SNAPSHOT_COUNT);
    snapshots_taken = 0;
    rows_noted.store(0);
    tick_frame = 0;
    previous_tick_frames = 0;
    ticks_left = end_ticks;
    ends_at_backward_move = false;
    move_entering = false;
    seconds_play = seconds;
    resuming = false;
    move_to = -1;
    muted.store(0);
    play_end.store(end_frame);
    start_frame = 0;
    device_frames = 0;
    last_bytes = 0;
    paused = false;
    song->tick_function = play_tick;
}

bool start_player(Song* song)
{
    start_frame = 0;
    device_frames = 0;
    last_bytes = 0;
    paused = false;
    return play_song(song);
}

void stop_player(Song* song)
{
    stop_song(song);
}

int64_t heard_frames()
{
    if (paused || wave_out == nullptr)
        return paused ? held_frame : start_frame + int64_t(device_frames);
    const uint32_t bytes = output_device->position_bytes(wave_out);
    device_frames += (bytes - last_bytes) / BYTES_PER_FRAME;
    last_bytes = bytes;
    return start_frame + int64_t(device_frames);
}

int64_t end_frame()
{
    return play_end.load();
}

bool heard_row(HeardRow* heard)
{
    const int64_t frame = heard_frames();
    const uint32_t count = rows_noted.load(std::memory_order_acquire);
    const uint32_t oldest = count > ROW_HISTORY_SIZE ? count - ROW_HISTORY_SIZE : 0;
    for (uint32_t i = count; i > oldest; --i) {
        const RowStart& entry = row_history[(i - 1) % ROW_HISTORY_SIZE];
        if (entry.frame.load(std::memory_order_relaxed) > frame) continue;
        const uint64_t where = entry.where.load(std::memory_order_relaxed);
        *heard = {int32_t(where >> 48 & 0xFF), int32_t(where >> 32 & 0xFFFF),
                  int32_t(where >> 16 & 0xFFFF), int32_t(where & 0xFFFF)};
        return true;
    }
    return false;
}

void pause_player(Song* song)
{
    if (paused) return;
    stop_sound(song);
    paused = true;
}

bool resume_player(Song* song)
{
    return start_from_held(song, 0);
}

bool move_player(Song* song, int32_t step)
{
    if (!paused) stop_sound(song);
    return start_from_held(song, step);
}

bool toggle_mute(Song* song, int32_t track)
{
    if (track >= song->channel_count) return true;
    muted.fetch_xor(1u << track);
    if (paused) return true;
    stop_sound(song);
    return start_from_held(song, 0);
}

uint32_t muted_tracks()
{
    return muted.load();
}
