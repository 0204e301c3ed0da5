// Tiny Extended Module files built in memory, for tests.
//
// Describe the module with the XM writer's plain records (tools/xm_writer/xm_writer.h), turn
// it into file bytes with build_xm, and load those bytes with load_song_from_bytes:
//
//     XmSong xm;                                   // 4 channels, speed 6, 125 BPM, order {0}
//     put_cell(xm, 0, 0, 1, {49, 1, 0, 0x0C, 32}); // pattern 0, row 0, channel 1
//     xm.instruments.push_back(instrument_with(sample_8bit({0, 50, 100, 50})));
//     Song* song = load_song_from_bytes(build_xm(xm));
//     ...
//     free_song(song);
//
// - load_song_from_bytes: installs a stream callback set over the bytes (left installed, so
//   that play_song finds a complete set) and calls load_song with the sample loader.
// - With the environment variable WRITE_BUILT_MODULES_TO naming a folder, build_xm also writes
//   each module there: the modules the unit tests build are the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <vector>

#include "module/song.h"
#include "tools/xm_writer/xm_writer.h"

std::vector<uint8_t> build_xm(const XmSong& song);

// Stores a cell, giving the song the pattern (64 rows) and the pattern its cells as needed.
void put_cell(XmSong& song, int pattern, int row, int channel, NoteCell cell);

XmSample sample_8bit(std::vector<int16_t> frames);
XmSample sample_16bit(std::vector<int16_t> frames);
// One instrument whose every note plays its one sample.
XmInstrument instrument_with(XmSample sample);

Song* load_song_from_bytes(const std::vector<uint8_t>& bytes, SampleLoader sample_loader = nullptr);
