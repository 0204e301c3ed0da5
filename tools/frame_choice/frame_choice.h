// The frames that a capture writes: every frame, or the ones its --only list names.
#pragma once

#include <string>
#include <vector>

constexpr long MAX_CAPTURED_FRAMES = 99999;  // five digits in the frame names

struct FrameChoice {
    std::vector<long> numbers;  // ascending, each once; empty: every frame

    bool includes(long number) const;
    long last() const { return numbers.empty() ? 0 : numbers.back(); }
};

// "1,2,30,600": frame numbers from 1 to MAX_CAPTURED_FRAMES, in any order; false for anything
// else (an empty list too).
bool parse_frame_choice(const char* text, FrameChoice* choice);

// DIRECTORY/frame_00001.EXTENSION: where the captures write frame `number` and where
// frame-compare reads it.
std::string frame_path(const std::string& directory, long number, const char* extension);
