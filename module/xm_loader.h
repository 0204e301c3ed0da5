// The Extended Module loader: reads a module through the installed stream callbacks into a
// Song that the replayer can play at once (patterns unpacked into cells, samples converted to
// 16-bit frames with a guard frame, every instrument slot filled).
#pragma once

#include "module/song.h"
#include "module/stream_callbacks.h"

// The bytes that every Extended Module file begins with.
constexpr char MODULE_ID[] = "Extended Module: ";
constexpr int32_t MODULE_ID_LENGTH = 17;

// Null when the stream cannot be opened or the module is refused. The Song belongs to the
// caller until free_song.
Song* load_song(const char* name, SampleLoader sample_loader);
// Fills a zero-filled Song from an open stream; false when the module is refused (what was
// allocated so far stays in the Song, for free_song).
bool parse_module(Song* song, ModuleStream* stream);
// True when the last load_song or parse_module failed because memory for the Song, its
// patterns, instruments, samples or sample frames could not be allocated.
bool load_out_of_memory();
// Stops playback and releases the Song; false for a null Song.
bool free_song(Song* song);
