// xmplay ends by itself: after one pass of the song, or the passes or seconds asked for, on
// SDL's dummy sound driver, which takes the sound in real time. On a terminal it takes keys
// and shows where the sound stands; on SDL's disk driver the sound it played is kept.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "terminal_run.h"
#include "tool_run.h"

namespace {

const std::string XMPLAY = std::string("SDL_AUDIODRIVER=dummy ") + XMPLAY_PROGRAM;
constexpr int WAIT_MS = 10000;  // for what should come at once

class Xmplay : public ToolTest {};

TEST_F(Xmplay, EndsAfterThePassesOrTheSeconds)
{
    const std::string song = write_module(sounding_song(8, 1), "song");  // 0.96 s a pass
    const struct {
        const char* options;
        double seconds;  // the sound it plays
    } cases[] = {
        {"", 0.96},
        {"--loops 2", 1.92},
        {"--seconds 1.5", 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto start = std::chrono::steady_clock::now();
        const ToolRun played = run("timeout 30 env " + XMPLAY + " " + c.options + " " + song);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(played.exit_code, 0) << played.err;
        // The driver takes the sound in chunks, a little ahead of the time.
        EXPECT_GE(elapsed.count(), 0.9 * c.seconds);
    }
}

TEST_F(Xmplay, HelpAndBadInput)
{
    std::filesystem::create_directories(directory / "folder");
    EXPECT_EQ(run(XMPLAY + " --help").exit_code, 0);
    EXPECT_NE(run(XMPLAY + " --help").out.find("usage: xmplay"), std::string::npos);
    EXPECT_NE(run(XMPLAY + " --version").out.find("xmplay "), std::string::npos);
    const ToolRun usage = run(XMPLAY + " --loops 0 song.xm");
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_NE(usage.err.find("usage: xmplay"), std::string::npos);
    const ToolRun folder = run(XMPLAY + " folder");
    EXPECT_EQ(folder.exit_code, 1);
    EXPECT_EQ(folder.err, "xmplay: folder: is a directory\n");
}

TEST_F(Xmplay, SeveralFilesPlayInTurnPassingOverOneThatDoesNotLoad)
{
    const std::string first = write_module(sounding_song(8, 1), "first");
    const std::string second = write_module(sounding_song(8, 1), "second");
    const auto start = std::chrono::steady_clock::now();
    const ToolRun played =
        run("timeout 30 env " + XMPLAY + " --seconds 0.5 " + first + " missing.xm " + second);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(played.exit_code, 1);
    EXPECT_EQ(played.err, "xmplay: missing.xm: No such file or directory\n");
    EXPECT_GE(elapsed.count(), 0.9);
}

// Four order positions of 16 rows, each pattern's row 0 with a note: about 2 s each.
XmSong four_orders(const std::string& title)
{
    XmSong xm = sounding_song(16, 2);
    xm.name = title;
    xm.orders = {0, 1, 2, 3};
    for (int p = 1; p < 4; ++p) xm.patterns.push_back(xm.patterns[0]);
    return xm;
}

class XmplayOnTerminal : public ToolTest {
public:
    // xmplay with `arguments` on a terminal, once it shows its first status line.
    TerminalRun start(const std::string& arguments, const std::string& driver = "dummy")
    {
        TerminalRun run =
            start_on_terminal("cd " + directory.string() + " && SDL_AUDIODRIVER=" + driver +
                              " SDL_DISKAUDIOFILE=played.raw exec " + XMPLAY_PROGRAM + " " +
                              arguments + " 2>/dev/null");
        EXPECT_TRUE(wait_for_text(&run, "row", WAIT_MS)) << run.shown;
        return run;
    }
};

TEST_F(XmplayOnTerminal, PauseHoldsThePositionAndTheArrowsMoveIt)
{
    write_module(four_orders("four orders"), "song");
    TerminalRun run = start("song.xm");
    EXPECT_NE(run.shown.find("four orders"), std::string::npos) << run.shown;
    EXPECT_NE(last_status(run).find("order   0/4"), std::string::npos) << last_status(run);

    type_keys(run, "\x1b[C");
    EXPECT_TRUE(wait_for_text(&run, "order   1/4", WAIT_MS, run.shown.size())) << run.shown;
    type_keys(run, "\x1b[C");
    EXPECT_TRUE(wait_for_text(&run, "order   2/4", WAIT_MS, run.shown.size())) << run.shown;
    type_keys(run, "\x1b[D");
    EXPECT_TRUE(wait_for_text(&run, "order   1/4", WAIT_MS, run.shown.size())) << run.shown;

    type_keys(run, " ");
    EXPECT_TRUE(wait_for_text(&run, "paused", WAIT_MS, run.shown.size())) << run.shown;
    const std::string held = last_status(run);
    read_for(&run, 1200);
    EXPECT_EQ(last_status(run), held);
    type_keys(run, " ");
    read_for(&run, 1200);
    const std::string going_on = last_status(run);
    EXPECT_EQ(going_on.find("paused"), std::string::npos) << going_on;
    EXPECT_NE(going_on, held);

    type_keys(run, "q");
    EXPECT_EQ(wait_for_end(&run, WAIT_MS), 0);
}

TEST_F(XmplayOnTerminal, NextAndPreviousFile)
{
    write_module(four_orders("the first"), "first");
    write_module(four_orders("the second"), "second");
    TerminalRun run = start("first.xm second.xm");
    type_keys(run, "n");
    EXPECT_TRUE(wait_for_text(&run, "the second", WAIT_MS, run.shown.size())) << run.shown;
    type_keys(run, "p");
    EXPECT_TRUE(wait_for_text(&run, "the first", WAIT_MS, run.shown.size())) << run.shown;
    type_keys(run, "\x1b");  // Esc alone ends it
    EXPECT_EQ(wait_for_end(&run, WAIT_MS), 0);
}

// Track 1 plays on the left, track 2 on the right: once 1 is pressed the left falls silent
// in the sound played, after the 128 frames of a gain ramp, and the right plays on. The disk
// driver keeps what the device played since its latest start, which the mute is, behind a
// first buffer of silence.
TEST_F(XmplayOnTerminal, MutedTrackIsSilentInTheSoundPlayed)
{
    write_module(four_orders("two sides"), "song");
    TerminalRun run = start("song.xm", "disk");
    read_for(&run, 500);
    type_keys(run, "1");
    EXPECT_TRUE(wait_for_text(&run, "muted 1", WAIT_MS, run.shown.size())) << run.shown;
    read_for(&run, 1500);
    type_keys(run, "q");
    EXPECT_EQ(wait_for_end(&run, WAIT_MS), 0);

    const std::vector<uint8_t> played = read_file(directory / "played.raw");
    const size_t frames = played.size() / 4;
    const size_t settled = 2048;  // after the silent buffer and the ramp, with room to spare
    ASSERT_GT(frames, size_t{44100});
    int32_t loudest[2] = {};
    for (size_t f = settled; f < frames; ++f) {
        for (size_t side = 0; side < 2; ++side) {
            const auto value =
                int16_t(uint16_t(played[4 * f + 2 * side] | played[4 * f + 2 * side + 1] << 8));
            loudest[side] = std::max(loudest[side], std::abs(int32_t(value)));
        }
    }
    EXPECT_EQ(loudest[0], 0);
    EXPECT_GT(loudest[1], 1000);
}

bool keys_one_at_a_time(const TerminalRun& run)
{
    return (terminal_modes(run).c_lflag & (ICANON | ECHO)) == 0;
}

// However it ends, the terminal is as it was before: keys one at a time without echo only
// while it plays.
TEST_F(XmplayOnTerminal, TheTerminalIsPutBackOnEveryWayOut)
{
    write_module(four_orders("song"), "song");
    const termios before = fresh_terminal_modes();
    const struct {
        const char* way;
        const char* keys;
        int signal;
    } ways[] = {
        {"q", "q", 0}, {"Esc", "\x1b", 0}, {"SIGINT", "", SIGINT}, {"SIGTERM", "", SIGTERM}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        TerminalRun run =
            start_on_terminal("cd " + directory.string() + " && SDL_AUDIODRIVER=dummy exec " +
                              XMPLAY_PROGRAM + " song.xm");
        ASSERT_TRUE(wait_for_text(&run, "row", WAIT_MS)) << run.shown;
        EXPECT_TRUE(keys_one_at_a_time(run));
        if (way.signal != 0) kill(run.pid, way.signal);
        type_keys(run, way.keys);
        EXPECT_EQ(wait_for_end(&run, WAIT_MS), 0);
        const termios after = terminal_modes(run);
        EXPECT_EQ(before.c_lflag, after.c_lflag);
        EXPECT_EQ(before.c_iflag, after.c_iflag);
        EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
    }
}

// Under a shell with job control: the stopped job leaves the terminal as it was, and takes
// keys again once it is brought back.
TEST_F(XmplayOnTerminal, SuspendedJobGivesTheTerminalBack)
{
    write_module(four_orders("song"), "song");
    TerminalRun run = start_on_terminal(
        "cd " + directory.string() + "; set -m; SDL_AUDIODRIVER=dummy " + XMPLAY_PROGRAM +
        " song.xm & echo \"job $!\"; fg %1 >/dev/null; sleep 1; fg %1");
    ASSERT_TRUE(wait_for_text(&run, "row", WAIT_MS)) << run.shown;
    const size_t job = run.shown.find("job ");
    ASSERT_NE(job, std::string::npos);
    EXPECT_TRUE(keys_one_at_a_time(run));
    kill(pid_t(std::stol(run.shown.substr(job + 4))), SIGTSTP);
    read_for(&run, 300);
    EXPECT_FALSE(keys_one_at_a_time(run));
    read_for(&run, 1200);  // the shell brings it back
    EXPECT_TRUE(keys_one_at_a_time(run));
    type_keys(run, "q");
    EXPECT_EQ(wait_for_end(&run, WAIT_MS), 0);
    EXPECT_FALSE(keys_one_at_a_time(run));
}

}  // namespace
