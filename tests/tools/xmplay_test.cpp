// xmplay ends by itself: after one pass of the song, or the passes or seconds asked for, on
// SDL's dummy sound driver, which takes the sound in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tool_run.h"

namespace {

const std::string XMPLAY = std::string("SDL_AUDIODRIVER=dummy ") + XMPLAY_PROGRAM;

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

}  // namespace
