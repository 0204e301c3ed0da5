// Extended Module files written from plain records, for the tune of the asset generator and the
// modules that the tests build in memory.
//
// - XmSong: the file header. `orders` is the order table (song length = its size unless
//   `song_length` is set); `patterns` and `instruments` are written in that order. The
//   optional fields override what the header says, to build malformed files.
// - XmPattern: `rows` rows; `cells` is rows x channels NoteCells, row-major, as the file
//   stores them (notes 1..96, XM_KEY_OFF), packed on writing (an empty `cells` writes packed
//   size 0). `packed` replaces the packed bytes written.
// - XmInstrument: samples (at most 16 unless `sample_count` overrides the count), the note to
//   sample map, two envelopes, auto-vibrato and fadeout as the file stores them.
// - XmSample: frames as plain values (8-bit samples use -128..127); the writer delta-codes
//   them. Loop start and length are in frames; `loop_type` is the type byte's loop bits
//   (1 forward, 2 ping-pong). `raw_data` replaces the data bytes written.
// - pack_cell: the packed bytes written for one cell: five plain bytes when every field is set,
//   else a mask byte (bit 7 set) and the fields it names (0x80 alone when empty).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "module/song.h"

constexpr uint8_t XM_KEY_OFF = 97;  // the key-off note as the file stores it

struct XmSample {
    std::string name;  // up to 22 characters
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
    std::string name;  // up to 22 characters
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
    std::string name;     // up to 20 characters
    std::string tracker;  // the program that wrote the file, up to 20 characters
    uint32_t header_size = 276;
    uint16_t channels = 4;
    std::vector<uint8_t> orders = {0};
    uint16_t restart_position = 0;
    uint16_t flags = 0;  // 1: linear frequencies
    uint16_t speed = 6;
    uint16_t bpm = 125;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
    std::optional<uint16_t> song_length;       // default orders.size()
    std::optional<uint16_t> pattern_count;     // default patterns.size()
    std::optional<uint16_t> instrument_count;  // default instruments.size()
};

std::vector<uint8_t> write_xm(const XmSong& song);
std::vector<uint8_t> pack_cell(const NoteCell& cell);
