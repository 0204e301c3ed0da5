// The intro program itself, under a virtual X server that the test starts: the question box is
// answered with a key, the window appears centred, shows exactly the frames the software
// device renders, and Esc ends the intro with exit code 0 within a second. SDL's disk audio
// driver records what the intro played, which must be the offline render of the tune.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "driver/child_process.h"
#include "gfx/frame.h"
#include "gfx/graphics_resources.h"
#include "mixer/output_stream.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "platform/soft/soft_graphics.h"
#include "support/pcm_render.h"
#include "support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SCREEN_WIDTH_PIXELS = 1024;
constexpr int SCREEN_HEIGHT_PIXELS = 768;
constexpr int WINDOW_SIDE_WIDTH = 800;
constexpr int WINDOW_SIDE_HEIGHT = 600;
constexpr int WAIT_MS = 10000;
constexpr int SHOWN_BEFORE_SCREENSHOT_MS = 1500;
// More sound than the ring's two pre-filled seconds, so that the mixer thread's refills are
// in the recording too.
constexpr int SHOWN_BEFORE_ESCAPE_MS = 3000;
constexpr int EXIT_LIMIT_MS = 1000;
constexpr int FOCUS_SETTLE_MS = 300;
constexpr int BYTES_PER_SOUND_FRAME = 4;
constexpr int64_t SOUND_COMPARED_MIN_FRAMES = OUTPUT_RATE * 5 / 2;
constexpr int FRAMES_PER_SECOND = 60;

const char* const X_TOOLS[] = {"Xvfb", "xdotool", "xwininfo", "xwd", "convert"};

std::string missing_tools()
{
    std::string missing;
    for (const char* tool : X_TOOLS) {
        if (!program_on_path(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    return missing;
}

struct WindowGeometry {
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<int> field(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos) return std::nullopt;
    return std::stoi(text.substr(at + label.size()));
}

// A virtual X server of the test's own, on a display number it picks itself.
class VirtualDisplay {
public:
    bool start(const std::filesystem::path& directory)
    {
        int fds[2];
        if (pipe(fds) != 0) return false;
        server = start_process({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                std::to_string(SCREEN_WIDTH_PIXELS) + "x" +
                                    std::to_string(SCREEN_HEIGHT_PIXELS) + "x24",
                                "-nolisten", "tcp"},
                               {}, (directory / "xvfb.log").string(), fds[1]);
        close(fds[1]);
        std::string number;
        pollfd ready = {fds[0], POLLIN, 0};
        while (poll(&ready, 1, WAIT_MS) == 1) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        name = ":" + number;
        return true;
    }

    ~VirtualDisplay() { stop_process(&server); }

    std::string run(const std::string& command) const
    {
        return run_command("DISPLAY=" + name + " timeout 10 " + command + " 2>/dev/null");
    }

    // The id of the top-level window with this title, or empty.
    std::string find_window(const std::string& title) const
    {
        const std::string tree = run("xwininfo -root -tree");
        const size_t at = tree.find(" \"" + title + "\":");
        if (at == std::string::npos) return {};
        const size_t line_start = tree.rfind('\n', at) + 1;  // npos + 1 is 0
        const size_t id_start = tree.find("0x", line_start);
        return id_start < at ? tree.substr(id_start, at - id_start) : std::string();
    }

    std::string root_window() const
    {
        const std::string info = run("xwininfo -root");
        const size_t at = info.find("Window id: ");
        if (at == std::string::npos) return {};
        const size_t start = at + std::strlen("Window id: ");
        return info.substr(start, info.find(' ', start) - start);
    }

    std::string wait_for_window(const std::string& title) const
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (Clock::now() < deadline) {
            const std::string id = find_window(title);
            if (!id.empty()) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    WindowGeometry geometry(const std::string& id) const
    {
        const std::string info = run("xwininfo -id " + id);
        WindowGeometry geometry;
        geometry.viewable = info.find("Map State: IsViewable") != std::string::npos;
        geometry.x = field(info, "Absolute upper-left X:").value_or(-1);
        geometry.y = field(info, "Absolute upper-left Y:").value_or(-1);
        geometry.width = field(info, "Width:").value_or(-1);
        geometry.height = field(info, "Height:").value_or(-1);
        return geometry;
    }

    bool wait_until_viewable(const std::string& id) const
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (Clock::now() < deadline) {
            if (geometry(id).viewable) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The window's pixels as 8-bit RGB, and a PNG of them for a person to look at.
    std::vector<uint8_t> screenshot(const std::string& id, const std::filesystem::path& png) const
    {
        const std::filesystem::path dump = png.parent_path() / "window.xwd";
        const std::filesystem::path rgb = png.parent_path() / "window.rgb";
        run("xwd -silent -id " + id + " -out " + dump.string());
        run_command("convert xwd:" + dump.string() + " -depth 8 rgb:" + rgb.string());
        run_command("convert xwd:" + dump.string() + " " + png.string());
        return read_file(rgb);
    }

    std::string name;

private:
    ChildProcess server;
};

// The first frame (1-based) the software device renders, from the intro's own start-up
// state, that equals the RGB image; 0 when none of the first frame_limit does.
int matching_frame(const std::vector<uint8_t>& rgb, int frame_limit)
{
    prepare_effects();
    present_parameters = {};
    present_parameters.Windowed = 1;
    soft_allow_windowless_devices(true);
    if (!init_graphics(nullptr, false)) return 0;
    int found = 0;
    for (int number = 1; number <= frame_limit && found == 0; ++number) {
        render_frame();
        const SoftFrame frame = soft_last_frame(device);
        bool same = true;
        for (uint32_t y = 0; y < frame.height && same; ++y) {
            const uint32_t* row = frame.pixels + size_t{y} * (frame.pitch / 4);
            const uint8_t* shot = rgb.data() + size_t{y} * frame.width * 3;
            for (uint32_t x = 0; x < frame.width && same; ++x) {
                const uint8_t* pixel = shot + 3 * size_t{x};
                same = pixel[0] == ((row[x] >> 16) & 0xFF) && pixel[1] == ((row[x] >> 8) & 0xFF) &&
                       pixel[2] == (row[x] & 0xFF);
            }
        }
        if (same) found = number;
    }
    release_graphics(false);
    return found;
}

// The embedded tune rendered offline, loaded the way the intro loads it.
std::vector<uint8_t> offline_render(int64_t frame_count)
{
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    Song* song = load_song(reinterpret_cast<const char*>(intro_module), nullptr);
    if (song == nullptr) return {};
    std::vector<uint8_t> bytes = render_pcm_bytes(song, frame_count);
    free_song(song);
    return bytes;
}

class IntroProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = missing_tools();
        if (!missing.empty()) {
            GTEST_SKIP() << "not found on PATH: " << missing
                         << " (Debian: xvfb, xdotool, x11-utils, x11-apps, imagemagick)";
        }
        directory = std::filesystem::temp_directory_path() /
                    ("intro-program-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        ASSERT_TRUE(display.start(directory)) << "Xvfb did not start";
    }

    void TearDown() override
    {
        stop_process(&intro);
        if (!directory.empty()) std::filesystem::remove_all(directory);
    }

    // In the sanitizer build the system's GL and D-Bus libraries leak at exit, in modules
    // already unloaded; the leak check of our code is the unit tests'.
    void start_intro()
    {
        intro = start_process(
            {INTRO_PROGRAM},
            {"DISPLAY=" + display.name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
             "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (directory / "audio.raw").string(),
             "ASAN_OPTIONS=detect_leaks=0"},
            (directory / "intro.log").string());
    }

    // Answers the start-up question from the keyboard: Return is Yes, Esc is No.
    void answer_question(const char* key)
    {
        const std::string box = display.wait_for_window("Run in Fullscreen?!");
        ASSERT_FALSE(box.empty()) << "no question box";
        // The question box comes over an X connection of its own, so the window, created
        // before it, may reach the server's tree a moment after it.
        const std::string window = display.wait_for_window("Zelquorin!");
        ASSERT_FALSE(window.empty()) << "the window is created before the question";
        EXPECT_FALSE(display.geometry(window).viewable) << "the window shows before the answer";
        display.run("xdotool windowfocus --sync " + box + " key " + key);
    }

    // Sends Esc to the window; true when the intro ended with exit code 0 within a second.
    void press_escape_and_expect_exit(const std::string& window)
    {
        display.run("xdotool windowfocus --sync " + window);
        const auto sent = Clock::now();
        display.run("xdotool key Escape");
        const int exit_code = wait_for_exit(&intro, WAIT_MS);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        EXPECT_EQ(exit_code, 0) << intro_log();
        EXPECT_LT(took, EXIT_LIMIT_MS) << "the intro took " << took << " ms to end after Esc";
    }

    std::string intro_log() const
    {
        const std::vector<uint8_t> text = read_file(directory / "intro.log");
        return std::string(text.begin(), text.end());
    }

    std::filesystem::path directory;
    VirtualDisplay display;
    ChildProcess intro;
};

TEST_F(IntroProgram, WindowShowsTheDeviceFramesAndPlaysTheTuneUntilEsc)
{
    const auto started = Clock::now();
    start_intro();
    answer_question("Escape");
    const std::string window = display.find_window("Zelquorin!");
    ASSERT_TRUE(display.wait_until_viewable(window)) << "the window was never shown";
    const auto shown = Clock::now();

    const WindowGeometry geometry = display.geometry(window);
    EXPECT_EQ(geometry.x, SCREEN_WIDTH_PIXELS / 2 - WINDOW_SIDE_WIDTH / 2);
    EXPECT_EQ(geometry.y, SCREEN_HEIGHT_PIXELS / 2 - WINDOW_SIDE_HEIGHT / 2);
    EXPECT_EQ(geometry.width, WINDOW_SIDE_WIDTH);
    EXPECT_EQ(geometry.height, WINDOW_SIDE_HEIGHT);

    std::this_thread::sleep_until(shown + std::chrono::milliseconds(SHOWN_BEFORE_SCREENSHOT_MS));
    const std::filesystem::path picture = std::filesystem::current_path() / "intro_window.png";
    const std::vector<uint8_t> shot = display.screenshot(window, picture);
    const auto photographed = Clock::now();
    std::this_thread::sleep_until(shown + std::chrono::milliseconds(SHOWN_BEFORE_ESCAPE_MS));
    press_escape_and_expect_exit(window);
    std::printf("the window's picture: %s\n", picture.c_str());

    // The frames count from the first Present, after the window was shown; a generous bound
    // on how many there were by the time of the screenshot.
    ASSERT_EQ(shot.size(), size_t{WINDOW_SIDE_WIDTH} * WINDOW_SIDE_HEIGHT * 3);
    const double seconds = std::chrono::duration<double>(photographed - started).count();
    const int frame_limit = static_cast<int>(seconds * FRAMES_PER_SECOND * 2) + FRAMES_PER_SECOND;
    const int frame = matching_frame(shot, frame_limit);
    EXPECT_GT(frame, 0) << "the window showed none of the first " << frame_limit << " frames";
    std::printf("the screenshot is frame %d\n", frame);

    // The disk driver writes silence while the device is paused, before and after the music.
    const std::vector<uint8_t> played = read_file(directory / "audio.raw");
    size_t lead = 0;
    while (lead < played.size() && played[lead] == 0) ++lead;
    size_t end = played.size();
    while (end > lead && played[end - 1] == 0) --end;
    ASSERT_LT(lead, end) << "the intro played only silence";
    const int64_t frames_played = int64_t(end - lead) / BYTES_PER_SOUND_FRAME + 1;
    EXPECT_GE(frames_played, SOUND_COMPARED_MIN_FRAMES);
    const std::vector<uint8_t> reference = offline_render(frames_played + OUTPUT_RATE);
    size_t reference_lead = 0;
    while (reference_lead < reference.size() && reference[reference_lead] == 0) ++reference_lead;
    ASSERT_GE(lead, reference_lead);
    const size_t start = lead - reference_lead;
    ASSERT_EQ(start % BYTES_PER_SOUND_FRAME, 0u);
    ASSERT_LE(end - start, reference.size());
    EXPECT_TRUE(std::equal(played.begin() + static_cast<std::ptrdiff_t>(start),
                           played.begin() + static_cast<std::ptrdiff_t>(end), reference.begin()))
        << "what the intro played differs from the offline render";
}

TEST_F(IntroProgram, FullScreenTakesTheDisplayAndIsLostWithoutTheFocus)
{
    start_intro();
    answer_question("Return");
    const std::string window = display.find_window("Zelquorin!");
    ASSERT_TRUE(display.wait_until_viewable(window)) << "the window was never shown";
    const auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_MS);
    WindowGeometry geometry = display.geometry(window);
    while (geometry.width != SCREEN_WIDTH_PIXELS && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        geometry = display.geometry(window);
    }
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, SCREEN_WIDTH_PIXELS);
    EXPECT_EQ(geometry.height, SCREEN_HEIGHT_PIXELS);

    // Away from the intro its device is lost and nothing is drawn; back again, the device is
    // reset and the frames go on.
    const std::filesystem::path picture = directory / "full_screen.png";
    display.run("xdotool windowfocus " + display.root_window());
    std::this_thread::sleep_for(std::chrono::milliseconds(FOCUS_SETTLE_MS));
    const std::vector<uint8_t> away_first = display.screenshot(window, picture);
    std::this_thread::sleep_for(std::chrono::milliseconds(FOCUS_SETTLE_MS));
    const std::vector<uint8_t> away_later = display.screenshot(window, picture);
    EXPECT_TRUE(away_first == away_later) << "the intro drew while its device was lost";
    display.run("xdotool windowfocus --sync " + window);
    std::this_thread::sleep_for(std::chrono::milliseconds(FOCUS_SETTLE_MS));
    const std::vector<uint8_t> back_first = display.screenshot(window, picture);
    std::this_thread::sleep_for(std::chrono::milliseconds(FOCUS_SETTLE_MS));
    const std::vector<uint8_t> back_later = display.screenshot(window, picture);
    EXPECT_FALSE(back_first == back_later) << "no frames after the device was reset";
    EXPECT_EQ(back_first.size(), size_t{SCREEN_WIDTH_PIXELS} * SCREEN_HEIGHT_PIXELS * 3);

    press_escape_and_expect_exit(window);
}

// Without a display there is no window, so the graphics set-up fails: the failure message goes
// to stderr and the intro ends with exit code 0.
TEST(IntroWithoutDisplay, AnswersNoAndReportsTheFailedSetUp)
{
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("intro-no-display-" + std::to_string(getpid()));
    ChildProcess intro = start_process(
        {INTRO_PROGRAM}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
        log.string());
    EXPECT_EQ(wait_for_exit(&intro, WAIT_MS), 0);
    stop_process(&intro);
    const std::vector<uint8_t> written = read_file(log);
    std::filesystem::remove(log);
    const std::string text(written.begin(), written.end());
    EXPECT_NE(text.find("Run in Fullscreen?!: Zelquorin\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Couldn\xC2\xB4t set up DirectX.: What the...?!\n"), std::string::npos)
        << text;
}

}  // namespace
