// Tiny Extended Module files built in memory, for tests.
//
// Describe the module with the plain records below, turn it into file bytes with build_xm, and
// load those bytes with load_song_from_bytes:
//
//     XmSong xm;                                   // 4 channels, speed 6, 125 BPM, order {0}
//     put_cell(xm, 0, 0, 1, {49, 1, 0, 0x0C, 32}); // pattern 0, row 0, channel 1
//     xm.instruments.push_back(instrument_with(sample_8bit({0, 50, 100, 50})));
//     Song* song = load_song_from_bytes(build_xm(xm));
//     ...
//     free_song(song);
//
// - XmSong: the file header. `orders` is the order table (song length = its size unless
//   `song_length` is set); `patterns` and `instruments` are written in that order. The
//   optional fields override what the header says, to build malformed files.
// - XmPattern: `rows` rows; `cells` is rows x channels NoteCells, row-major, packed on writing
//   (an empty `cells` writes packed size 0). `packed` replaces the packed bytes written.
// - XmInstrument: samples (at most 16 unless `sample_count` overrides the count), the note to
//   sample map, two envelopes, auto-vibrato and fadeout as the file stores them.
// - XmSample: frames as plain values (8-bit samples use -128..127); the builder delta-codes
//   them. Loop start and length are in frames; `loop_type` is the type byte's loop bits
//   (1 forward, 2 ping-pong). `raw_data` replaces the data bytes written.
// - pack_cell: the packed bytes the builder writes for one cell (mask form; 0x80 when empty).
// - load_song_from_bytes: installs a stream callback set over the bytes (left installed, so
//   that play_song finds a complete set) and calls load_song with the sample loader.
// - With the environment variable WRITE_BUILT_MODULES_TO naming a folder, build_xm also writes
//   each module there: the modules the unit tests build are the fuzz target's seeds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "module/song.h"

struct XmSample {
    std::vector<int16_t> frames;
    bool sixteen_bit = false;
    uint8_t loop_type = 0;  // type byte bits 0..1
    uint32_t loop_start = 0;
    uint32_t loop_length = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relative_note = 0;
    std::optional<uint32_t> byte_length;           // header's length field, default from frames
    std::optional<std::vector<uint8_t>> raw_data;  // data bytes written as they are
};

struct XmEnvelope {
    std::vector<EnvelopePoint> points;   // the first 12 are written
    std::optional<uint8_t> point_count;  // default points.size()
    uint8_t sustain_point = 0;
    uint8_t loop_start = 0;
    uint8_t loop_end = 0;
    uint8_t flags = 0;  // ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP
};

struct XmInstrument {
    std::vector<XmSample> samples;
    std::array<uint8_t, NOTE_SAMPLE_MAP_SIZE> note_sample_map{};
    XmEnvelope volume_envelope;
    XmEnvelope panning_envelope;
    uint8_t vibrato_type = 0;
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
    uint16_t fadeout = 0;
    std::optional<uint32_t> header_size;   // default 263 with samples, 33 without
    std::optional<uint16_t> sample_count;  // header's count, default samples.size()
};

struct XmPattern {
    int32_t rows = 64;
    std::vector<NoteCell> cells;  // rows x channels, row-major; empty: packed size 0
    uint32_t header_length = 9;
    std::optional<std::vector<uint8_t>> packed;  // packed bytes written as they are
    std::optional<uint16_t> packed_size;         // header's field, default the bytes written
};

struct XmSong {
    std::string id = "Extended Module: ";
    uint32_t header_size = 276;
    uint16_t channels = 4;
    std::vector<uint8_t> orders = {0};
    uint16_t restart_position = 0;
    uint16_t flags = 0;
    uint16_t speed = 6;
    uint16_t bpm = 125;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
    std::optional<uint16_t> song_length;       // default orders.size()
    std::optional<uint16_t> pattern_count;     // default patterns.size()
    std::optional<uint16_t> instrument_count;  // default instruments.size()
};

std::vector<uint8_t> build_xm(const XmSong& song);
std::vector<uint8_t> pack_cell(const NoteCell& cell);

// Stores a cell, giving the song the pattern (64 rows) and the pattern its cells as needed.
void put_cell(XmSong& song, int pattern, int row, int channel, NoteCell cell);

XmSample sample_8bit(std::vector<int16_t> frames);
XmSample sample_16bit(std::vector<int16_t> frames);
// One instrument whose every note plays its one sample.
XmInstrument instrument_with(XmSample sample);

Song* load_song_from_bytes(const std::vector<uint8_t>& bytes, SampleLoader sample_loader = nullptr);
