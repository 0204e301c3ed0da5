// The pacing rule against fake displays: a layer that sees every retrace (the web page), a
// present that blocks until a retrace with the times it is seen at wobbling (SDL, Direct3D 9
// on a real display), and a present that waits for none (Wine on a virtual display). Each
// display rate must give 60 steps a second (its own rate below 60, and a new frame at every
// retrace from 59.94 to 60.1 Hz), and the frame shown at a time must be the frame that the
// native capture, one frame per 1/60 s, has for that time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/frame_pacing.h"
#include "support/case_name.h"

namespace {

using case_printing::PrintTo;

constexpr double SECONDS = 60;
constexpr double RATE_LIMIT = 0.5;  // steps a second may differ from the goal by this much

struct DisplayCase {
    const char* name;
    double rate;
};

const DisplayCase DISPLAYS[] = {
    {"Hz50", 50}, {"Hz59_94", 59.94}, {"Hz60", 60},   {"Hz60_1", 60.1},
    {"Hz75", 75}, {"Hz120", 120},     {"Hz144", 144},
};

// Displays from 59.94 Hz down show a new frame at every retrace, and so do those up to 60.1.
bool new_frame_every_retrace(double rate)
{
    return rate <= 60.1;
}

double goal_steps_per_second(double rate)
{
    return std::min(rate, 60.0);
}

// The native capture's frame for a time after the first frame: one frame per 1/60 s.
uint32_t native_frame(double seconds)
{
    return static_cast<uint32_t>(std::floor(seconds * 60 + 1e-6)) + 1;
}

// Which frame each retrace shows, for retraces at k / rate.
using Shown = std::vector<uint32_t>;

double steps_per_second(const Shown& shown, double rate)
{
    return (shown.back() - shown.front()) * rate / static_cast<double>(shown.size() - 1);
}

void expect_paced(const Shown& shown, double rate)
{
    EXPECT_NEAR(steps_per_second(shown, rate), goal_steps_per_second(rate), RATE_LIMIT);
    for (size_t k = 0; k < shown.size(); ++k) {
        const uint32_t expected =
            new_frame_every_retrace(rate)
                ? shown.front() + static_cast<uint32_t>(k)
                : shown.front() - 1 + native_frame(static_cast<double>(k) / rate);
        ASSERT_EQ(shown[k], expected) << "retrace " << k;
    }
}

// A layer that sees every retrace and has a frame ready at each, unless `stalled` says not.
template <class Stalled>
Shown shown_by_every_retrace(double rate, Stalled stalled)
{
    FramePacing pacing = frame_pacing(false);
    Shown shown;
    uint32_t frame = 0;
    for (uint32_t k = 0; k < SECONDS * rate; ++k) {
        const double retrace = k / rate;
        pacing_retrace_seen(&pacing, retrace);
        if (!stalled(k) && pacing_frame_due(pacing, retrace)) {
            ++frame;
            pacing_frame_shown(&pacing, retrace, retrace);
        }
        shown.push_back(frame);
    }
    return shown;
}

class EveryRetraceSeen : public testing::TestWithParam<DisplayCase> {};

TEST_P(EveryRetraceSeen, ShowsSixtyStepsASecondAtTheNativeFramesTimes)
{
    expect_paced(shown_by_every_retrace(GetParam().rate, [](uint32_t) { return false; }),
                 GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Displays, EveryRetraceSeen, testing::ValuesIn(DISPLAYS),
                         case_name<DisplayCase>);

// Just above the rates that keep a new frame at every retrace, the timeline no longer follows
// the retraces all the way.
TEST(DisplayAboveSixtyHz, KeepsToSixtyStepsASecond)
{
    for (const double rate : {61.0, 62.0}) {
        const Shown shown = shown_by_every_retrace(rate, [](uint32_t) { return false; });
        EXPECT_NEAR(steps_per_second(shown, rate), 60, RATE_LIMIT) << rate << " Hz";
    }
}

// A display and a present with a fake clock: the frame takes `render_seconds` to draw; a
// waiting present comes back at the first retrace after its call, seen up to `wobble_seconds`
// late; one that does not wait comes back `present_seconds` later, and its frame shows at once.
struct FakePresent {
    FakePresent(double display_rate, bool present_waits, double render, double present_cost,
                double wobble_limit)
        : rate(display_rate),
          waits(present_waits),
          render_seconds(render),
          present_seconds(present_cost),
          wobble_seconds(wobble_limit)
    {
    }

    double rate;
    double mode_rate = rate;  // what the display mode says
    bool waits;
    double render_seconds;
    double present_seconds;
    double wobble_seconds;
    double now = 0;
    uint32_t wobble_state = 1;
    uint32_t held_back = 0;                // calls of wait_until that waited
    std::vector<double> shown_at;          // when each frame became visible
    std::vector<uint32_t> shown_retraces;  // the retrace each frame came out at (waiting)

    double wobble()
    {
        wobble_state = wobble_state * 1103515245u + 12345u;
        return wobble_seconds * ((wobble_state >> 16) & 0x7FFF) / 0x7FFF;
    }

    void present()
    {
        if (!waits) {
            shown_at.push_back(now);
            now += present_seconds;
            return;
        }
        const auto retrace = static_cast<uint32_t>(std::floor(now * rate)) + 1;
        shown_retraces.push_back(retrace);
        shown_at.push_back(retrace / rate);
        now = retrace / rate + wobble();
    }

    PresentTiming timing()
    {
        return {[](void* user) { return static_cast<FakePresent*>(user)->now; },
                [](double time, void* user) {
                    auto* fake = static_cast<FakePresent*>(user);
                    if (time > fake->now) ++fake->held_back;
                    fake->now = std::max(fake->now, time);
                },
                [](void* user) { static_cast<FakePresent*>(user)->present(); }, this};
    }

    // Renders and presents until `SECONDS` have passed; `render_time(n)` may stretch frame n.
    template <class RenderTime>
    FramePacing run(RenderTime render_time)
    {
        FramePacing pacing = frame_pacing(true, mode_rate);
        const PresentTiming paced = timing();
        for (uint32_t frame = 1; now < SECONDS; ++frame) {
            now += render_time(frame);
            paced_present(&pacing, paced);
        }
        return pacing;
    }

    FramePacing run()
    {
        return run([this](uint32_t) { return render_seconds; });
    }

    // The frame each retrace shows, from the first frame's retrace on.
    Shown shown_by_retraces() const
    {
        Shown shown;
        uint32_t frame = 0;
        for (uint32_t k = shown_retraces.front(); k <= shown_retraces.back(); ++k) {
            while (frame < shown_retraces.size() && shown_retraces[frame] <= k) ++frame;
            shown.push_back(frame);
        }
        return shown;
    }
};

class WaitingPresent : public testing::TestWithParam<DisplayCase> {};

TEST_P(WaitingPresent, ShowsSixtyStepsASecondAtTheNativeFramesTimes)
{
    const double rate = GetParam().rate;
    FakePresent fake{rate, true, 0.002, 0, 0.0003};
    const FramePacing pacing = fake.run();
    EXPECT_TRUE(pacing.present_waits);
    expect_paced(fake.shown_by_retraces(), rate);
    // At 60 Hz and below the present is never held back: one frame per retrace as it comes.
    if (rate <= 60) {
        EXPECT_EQ(fake.held_back, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, WaitingPresent, testing::ValuesIn(DISPLAYS),
                         case_name<DisplayCase>);

// Display modes give whole hertz, and not always the right ones. A display faster than its
// mode says shows a new frame at every retrace for the few frames that it takes to find out
// that the present comes back early; from then on the frames go out at their times.
TEST(WrongDisplayMode, WaitingPresentKeepsThePace)
{
    const struct {
        double rate, mode_rate;
    } cases[] = {{59.94, 59}, {60.1, 61}, {120, 60}, {60, 120}, {144, 60}};
    for (const auto& display : cases) {
        FakePresent fake{display.rate, true, 0.002, 0, 0.0003};
        fake.mode_rate = display.mode_rate;
        fake.run();
        SCOPED_TRACE(testing::Message() << display.rate << " Hz said to be " << display.mode_rate);
        const Shown shown = fake.shown_by_retraces();
        if (new_frame_every_retrace(display.rate)) {
            expect_paced(shown, display.rate);
        } else {
            EXPECT_NEAR(steps_per_second(shown, display.rate), 60, RATE_LIMIT);
        }
    }
}

// The frame on show at each time halfway through a 60 Hz step, from the first frame's time.
void expect_native_frames_at_their_times(const std::vector<double>& shown_at)
{
    uint32_t frame = 0;
    for (double t = shown_at.front() + PACING_FRAME_SECONDS / 2; t < shown_at.back();
         t += PACING_FRAME_SECONDS) {
        while (frame < shown_at.size() && shown_at[frame] <= t) ++frame;
        ASSERT_EQ(frame, native_frame(t - shown_at.front())) << "at " << t << " s";
    }
}

struct NoWaitCase {
    const char* name;
    double render_seconds;
    double present_seconds;
};

class PresentWithoutRetrace : public testing::TestWithParam<NoWaitCase> {};

TEST_P(PresentWithoutRetrace, IsFoundOutAndHandsEachFrameOverAtItsTime)
{
    // The display mode says 60 Hz, as Wine's virtual display does.
    FakePresent fake{60, false, GetParam().render_seconds, GetParam().present_seconds, 0};
    const FramePacing pacing = fake.run();
    EXPECT_FALSE(pacing.present_waits);
    const double seconds = fake.shown_at.back() - fake.shown_at.front();
    EXPECT_NEAR((fake.shown_at.size() - 1) / seconds, 60, RATE_LIMIT);
    // Once found out, every frame at its time.
    const auto found_out = std::find_if(fake.shown_at.begin() + 1, fake.shown_at.end(),
                                        [&](double t) { return t >= 1; });
    expect_native_frames_at_their_times({found_out, fake.shown_at.end()});
}

const NoWaitCase NO_WAIT_CASES[] = {
    {"QuickPresent", 0.002, 0.0005},
    {"SlowPresent", 0.005, 0.006},
};

INSTANTIATE_TEST_SUITE_P(Costs, PresentWithoutRetrace, testing::ValuesIn(NO_WAIT_CASES),
                         case_name<NoWaitCase>);

// After a stall, frames come at most one per 60 Hz step again: no two retraces of a 120 Hz
// display in a row show new frames.
void expect_no_burst(const Shown& shown)
{
    for (size_t k = 1; k + 1 < shown.size(); ++k) {
        ASSERT_FALSE(shown[k] != shown[k - 1] && shown[k + 1] != shown[k]) << "retrace " << k;
    }
}

TEST(LateFrame, MovesTheTimelineOnInsteadOfBursting)
{
    // The page's frame misses its retrace by one, and the page's frames stop for 100 ms.
    for (const uint32_t stalled_retraces : {1u, 12u}) {
        expect_no_burst(shown_by_every_retrace(
            120, [&](uint32_t k) { return k >= 600 && k < 600 + stalled_retraces; }));
    }
    // A frame takes 10 ms to draw, and one takes 50 ms.
    for (const double slow_render : {0.01, 0.05}) {
        FakePresent fake{120, true, 0.002, 0, 0.0003};
        fake.run([&](uint32_t frame) { return frame == 300 ? slow_render : 0.002; });
        expect_no_burst(fake.shown_by_retraces());
    }
}

}  // namespace
