// The in-memory model of a loaded tune. One Song holds what the loader read from the module
// file and, in the same record, the playback position that the replayer advances.
// All records are plain data, allocated zero-filled.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t KEY_OFF = 0xFF;

constexpr uint8_t LOOP_NONE = 1;
constexpr uint8_t LOOP_FORWARD = 2;
constexpr uint8_t LOOP_PING_PONG = 4;

constexpr uint8_t ENVELOPE_ON = 1;
constexpr uint8_t ENVELOPE_SUSTAIN = 2;
constexpr uint8_t ENVELOPE_LOOP = 4;

constexpr int16_t LINEAR_FREQUENCY_TABLE = 1;  // bit 0 of Song::flags

constexpr int MAX_SAMPLES_PER_INSTRUMENT = 16;
constexpr int NOTE_SAMPLE_MAP_SIZE = 96;
constexpr int ENVELOPE_POINTS = 20;       // room in each envelope
constexpr int FILE_ENVELOPE_POINTS = 12;  // points an instrument header carries
constexpr int ORDER_TABLE_SIZE = 256;
constexpr int SAMPLE_GUARD_FRAMES = 8;  // zero frames after every sample's data
constexpr int ITEM_NAME_SIZE = 22;      // an instrument's or a sample's name, as the file holds it

struct Song;

using TickFunction = void (*)(Song* song);
// buffer, byte count, bits per value (8 or 16), instrument index, sample index
using SampleLoader = void (*)(uint8_t* buffer, int32_t byte_count, int32_t bits,
                              int32_t instrument_index, int32_t sample_index);

struct NoteCell {
    uint8_t note;        // 0 none, 1..96 note, KEY_OFF
    uint8_t instrument;  // 0 none, 1..128
    uint8_t volume;      // volume column byte
    uint8_t effect;
    uint8_t param;
};
static_assert(sizeof(NoteCell) == 5);

struct Pattern {
    int32_t row_count;
    NoteCell* cells;  // row_count x channel_count, row-major
};

struct EnvelopePoint {
    uint16_t x;  // position in ticks
    uint16_t y;  // value
};
static_assert(sizeof(EnvelopePoint) * FILE_ENVELOPE_POINTS == 48,
              "the loader reads 12 points in one piece");

struct Sample {
    int16_t* data;  // length + 8 frames, guard frame at loop end; null when length is 0
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_length;
    uint8_t default_volume;
    int8_t finetune;
    int32_t panning;
    uint8_t bits;
    uint8_t loop_mode;  // LOOP_NONE, LOOP_FORWARD or LOOP_PING_PONG
    int8_t relative_note;
    char name[ITEM_NAME_SIZE];
};

struct Instrument {
    int32_t sample_count;
    Sample* samples[MAX_SAMPLES_PER_INSTRUMENT];  // owned below sample_count, else empty_sample
    uint8_t note_sample_map[NOTE_SAMPLE_MAP_SIZE];
    EnvelopePoint volume_envelope[ENVELOPE_POINTS];
    EnvelopePoint panning_envelope[ENVELOPE_POINTS];
    // The 16 bytes from here through fadeout are read from the file in one piece.
    uint8_t volume_point_count;
    uint8_t panning_point_count;
    uint8_t volume_sustain_point;
    uint8_t volume_loop_start;
    uint8_t volume_loop_end;
    uint8_t panning_sustain_point;
    uint8_t panning_loop_start;
    uint8_t panning_loop_end;
    uint8_t volume_envelope_flags;
    uint8_t panning_envelope_flags;
    uint8_t vibrato_type;
    uint8_t vibrato_sweep;
    uint8_t vibrato_depth;
    uint8_t vibrato_rate;
    uint16_t fadeout;
    char name[ITEM_NAME_SIZE];
};
static_assert(offsetof(Instrument, fadeout) + sizeof(uint16_t) -
                      offsetof(Instrument, volume_point_count) ==
                  16,
              "the loader reads volume_point_count through fadeout in one piece");

// How much of what its headers describe a file holds, as the loader found it. For a whole file
// described_bytes is at most file_bytes and every count below is 0; a file cut short loads
// with what it holds.
struct FileShortfall {
    int64_t file_bytes;       // the stream's length
    int64_t described_bytes;  // where the structures that were read end by their headers
    bool headers_cut;         // a pattern or instrument header is not all there: the
                              // described length is only a least
    int32_t patterns;         // the file header's pattern count
    int32_t patterns_cut;     // patterns whose header or packed cells pass the end
    int32_t instruments_cut;  // instruments whose headers pass the end: their samples unknown
    int32_t samples;          // samples whose headers give them data
    int32_t samples_cut;      // of those, samples holding only part of it
    int32_t samples_empty;    // of those, samples holding none of it
};

struct Song {
    Pattern* patterns;        // pattern_slots entries
    Instrument* instruments;  // instrument_count entries
    int32_t tick_samples_left;
    int32_t samples_per_tick;
    int16_t song_length;
    int16_t restart_position;
    int16_t channel_count;
    int32_t used_patterns;
    int32_t pattern_slots;
    int16_t instrument_count;
    int16_t flags;
    int16_t default_speed;
    int16_t default_bpm;
    uint8_t order_table[ORDER_TABLE_SIZE];
    uint8_t default_global_volume;
    int32_t global_volume;
    uint8_t global_volume_slide;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t order;
    int32_t pattern_delay_ticks;
    int32_t next_row;    // -1: nothing pending
    int32_t next_order;  // -1: nothing pending
    TickFunction tick_function;
    SampleLoader sample_loader;
    FileShortfall shortfall;
};

// Stand-ins for an instrument or sample that a note names but the tune does not have.
extern Instrument empty_instrument;
extern Sample empty_sample;
