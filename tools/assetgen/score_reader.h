// Reads the tune's score: song.txt (name, speed, tempo, restart, order list) and one text
// file a pattern, pattern_00.txt, pattern_01.txt, ..., each row a line of tracker cells:
//
//   00 | C-4 01 40 ... | A-2 04 .. EC3 | ... | ...
//
// the row number in hex, then per channel a note (C-4, C#4, --- for none, === for key off),
// an instrument (hex, .. for none), a volume-column value (hex volume 00..40, .. for none) and
// an effect (type digit and two hex digits of parameter, ... for none). Lines starting with
// '#' are comments.
#pragma once

#include <string>

#include "tools/xm_writer/xm_writer.h"

// Fills everything but the instruments; false with a message naming file and line on error.
bool read_score(const std::string& folder, int channel_count, XmSong& song, std::string& error);
