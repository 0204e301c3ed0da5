// Writes an Extended Module file: header, packed patterns, instruments with 8-bit samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XmCell {
    uint8_t note = 0;  // 0 none, 1..96 (1 = C-0), XM_KEY_OFF
    uint8_t instrument = 0;
    uint8_t volume = 0;  // volume column byte, 0 = empty
    uint8_t effect = 0;
    uint8_t param = 0;
};

constexpr uint8_t XM_KEY_OFF = 97;
constexpr int XM_ENVELOPE_POINTS = 12;

struct XmPattern {
    int row_count = 0;
    std::vector<XmCell> cells;  // row_count x channel_count, row by row
};

struct XmEnvelope {
    int point_count = 0;  // 0: off
    uint16_t x[XM_ENVELOPE_POINTS] = {};
    uint16_t y[XM_ENVELOPE_POINTS] = {};
    int sustain_point = -1;  // -1: none
};

struct XmInstrument {
    std::string name;  // up to 22 characters
    // The one sample; an instrument without sample data is an empty slot.
    std::string sample_name;
    std::vector<int8_t> sample;
    uint32_t loop_start = 0;
    uint32_t loop_length = 0;  // 0: no loop
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relative_note = 0;
    XmEnvelope volume_envelope;
    uint16_t fadeout = 0;
    uint8_t vibrato_type = 0;
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
};

struct XmSong {
    std::string name;
    int channel_count = 4;
    int speed = 6;
    int bpm = 125;
    int restart_position = 0;
    bool linear_frequencies = false;
    std::vector<uint8_t> order;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

std::vector<uint8_t> write_xm(const XmSong& song);
