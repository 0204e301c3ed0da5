// The pace of presented frames. The composition moves one step per frame, and a step lasts
// one frame of a 60 Hz display on every display: a frame is shown at the first retrace at or
// after its time on a 60 Hz timeline, so that a 120 Hz display shows each frame for two
// retraces, a 144 Hz one for two and three in turn, and a display of 60 Hz or slower a new
// frame at every retrace. A frame that misses its retrace moves the timeline on instead of
// letting the next frames catch up in a burst. Where the present waits for no retrace, the
// frame is handed over at its time.
//
// Pure arithmetic on times that the window layer gives (seconds on one steady clock), so that
// fake retrace sources can drive it. Two ways to use it:
// - a layer that sees every retrace (the web page's animation frames) tells each one to
//   pacing_retrace_seen, asks pacing_frame_due whether the waiting frame goes out there, and
//   reports the frame it shows with pacing_frame_shown;
// - a layer whose present blocks until a retrace (SDL, Direct3D 9) hands each frame to
//   paced_present, which holds it back for the retraces it must skip and finds out whether
//   the present really waits.
#pragma once

#include <cstdint>

constexpr double PACING_FRAME_SECONDS = 1.0 / 60;
// A retrace this much before a frame's time still shows it: the times at which retraces are
// seen wobble, and a 60 Hz display must never skip one.
constexpr double PACING_EARLY_SECONDS = 0.001;
// Displays up to this rate show a new frame at every retrace: the timeline follows their
// retraces when they come early, by as much as this rate's retraces gain on 60 Hz per frame.
constexpr double PACING_FASTEST_SIXTY_HZ = 60.2;
// Presents in a row (less those that waited) that came back well before the retrace they were
// meant for: then the present does not wait, and frames are handed over at their time.
constexpr uint32_t PACING_EARLY_PRESENT_LIMIT = 8;

struct FramePacing {
    bool started;       // a frame has been shown
    double frame_time;  // when the next frame is due on the timeline
    // The last retrace: seen by the layer, or where a blocking present last came back.
    double last_retrace;
    double previous_retrace;  // the one seen before it
    // Only for presents that block until a retrace:
    bool present_blocks;
    double retrace_period;  // the display's
    bool present_waits;     // until shown otherwise
    uint32_t early_presents;
};

// Pacing from the first frame on. A blocking present's display has this refresh rate (Hz; 60
// where it is unknown, 0 or less); a layer that sees every retrace gives none.
FramePacing frame_pacing(bool present_blocks, double refresh_rate = 0);

// A layer that sees every retrace: a retrace at this time, whether or not a frame waits.
void pacing_retrace_seen(FramePacing* pacing, double retrace_time);

// Whether a retrace at this time shows the next frame (true) or keeps the one shown (false).
bool pacing_frame_due(const FramePacing& pacing, double retrace_time);

// For a blocking present called at `now`: when to call it so that the frame comes out at the
// right retrace. `now` itself when the next retrace is the one; otherwise halfway through the
// retrace before it, so that the present waits for the right one; where the present does not
// wait, the frame's time.
double pacing_present_time(const FramePacing& pacing, double now);

// The frame went to the display: called at `present_time`, shown (at a retrace the layer saw,
// or where the present came back) at `shown_time`. A frame that missed its retrace moves the
// timeline on; for a blocking present, notes whether it waited.
void pacing_frame_shown(FramePacing* pacing, double present_time, double shown_time);

// What paced_present needs from a layer: its steady clock in seconds, a wait until a time on
// it, and the present itself (which may block until a retrace).
struct PresentTiming {
    double (*now)(void* user);
    void (*wait_until)(double time, void* user);
    void (*present)(void* user);
    void* user;
};

// Presents one frame at its pace: waits until pacing_present_time, presents, reports it.
void paced_present(FramePacing* pacing, const PresentTiming& timing);
