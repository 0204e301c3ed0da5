// The options that both frame captures take: --frames N, --only LIST and --out DIR.
#pragma once

#include "tools/frame_choice/frame_choice.h"

struct CaptureOptions {
    long frames = 0;
    FrameChoice chosen;
    const char* out = nullptr;
};

// A program's own option: false for a name it does not take or a bad value.
using OtherOption = bool (*)(const char* name, const char* value, void* context);

// Reads argv as "--name value" pairs: the common ones into *options, any other through
// other(name, value, context) (none when other is null). False for a bad pair, a name left
// without its value, no frames, or an --only list that goes past the last frame.
bool parse_capture_options(int argc, char** argv, CaptureOptions* options, OtherOption other,
                           void* context);
