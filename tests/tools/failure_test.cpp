// xmrender and xmplay when the world around them fails: a full disk, a file-size limit, an
// interruption or a hang-up, a closed pipe, too little memory, hostile modules, bad numbers, a
// module in the way of the output, a module that comes from a pipe, long names and broken
// links. Each case runs in a fresh folder holding two modules, which no case may change, and
// names the files that it leaves there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/address_sanitizer.h"
#include "support/test_files.h"
#include "support/xm_builder.h"
#include "tool_run.h"
#include "tools/play_length/play_length.h"
#include "song_end/song_end.h"

namespace {

namespace fs = std::filesystem;

// The programs are found by name, as a user runs them; xmplay plays on SDL's dummy driver.
const std::string PROGRAMS = "PATH='" + fs::path(XMRENDER_PROGRAM).parent_path().string() + "':'" +
                             fs::path(XMPLAY_PROGRAM).parent_path().string() +
                             "':$PATH; export SDL_AUDIODRIVER=dummy; ";

// Starts `arguments` of xmrender in the background, sends it `signal` (TERM, HUP) once its
// temporary file beside `output` exists (or after 5 s without it), and exits as xmrender did.
std::string signalled(const std::string& signal, const std::string& arguments,
                      const std::string& output)
{
    return "xmrender --quiet " + arguments + " & pid=$!; n=0; while [ ! -e " + output +
           ".$pid.partial ] && [ $n -lt 500 ]; do sleep 0.01; n=$((n + 1)); done; kill -" + signal +
           " $pid; wait $pid";
}

// The address space that the programs take before they load a module (their libraries).
constexpr int PROGRAM_KILOBYTES = 32 * 1024;

// `command` with the memory that it may take held to `kilobytes` of address space. Under
// AddressSanitizer, which reserves terabytes of it at the start, the programs are held instead
// to allocations of what the limit leaves after the program itself, a larger one failing as
// it would under the limit.
std::string within_memory(int kilobytes, const std::string& command)
{
    if (!ADDRESS_SANITIZER) return "(ulimit -v " + std::to_string(kilobytes) + "; " + command + ")";
    return "(export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1:"
           "max_allocation_size_mb=" +
           std::to_string((kilobytes - PROGRAM_KILOBYTES) / 1024) + "\"; " + command + ")";
}

// A module whose one 8-bit sample claims `bytes` bytes while the file holds none of them:
// zeros appended make them up.
XmSong claiming_sample(uint32_t bytes)
{
    XmSong xm;
    XmSample sample;
    sample.byte_length = bytes;
    sample.raw_data = std::vector<uint8_t>();
    xm.instruments.push_back(instrument_with(sample));
    return xm;
}

struct FailureCase {
    std::string what;
    std::string command;  // through the shell, in the case's folder
    int exit_code;
    std::string err;                // found in standard error; empty: any
    std::vector<std::string> left;  // everything the folder holds afterwards but the modules
    std::string out = "";           // found in standard output
};

class ToolFailure : public ToolTest {
public:
    // song.xm: 8 rows of two sounding tracks (42,336 frames); other.xm: another module; and
    // the modules that a test adds.
    void write_modules()
    {
        for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
        song = read_file(write_module(sounding_song(8, 2), "song"));
        other = read_file(write_module(sounding_song(4, 1), "other"));
        for (const auto& [name, xm] : more_modules) write_module(xm, name);
    }

    // The files below the folder, but the modules and what ToolTest::run keeps.
    std::vector<std::string> files_left() const
    {
        std::vector<std::string> kept = {"song.xm", "other.xm", "stdout", "stderr"};
        for (const auto& module : more_modules) kept.push_back(module.first + ".xm");
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(directory)) {
            const std::string name = entry.path().lexically_relative(directory).string();
            if (std::find(kept.begin(), kept.end(), name) == kept.end()) left.push_back(name);
        }
        std::sort(left.begin(), left.end());
        return left;
    }

    ToolRun expect_case(const FailureCase& c)
    {
        SCOPED_TRACE(c.what + ": " + c.command);
        write_modules();
        const ToolRun result = run(PROGRAMS + c.command);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out.substr(0, 200);
        std::vector<std::string> left = c.left;
        std::sort(left.begin(), left.end());
        EXPECT_EQ(files_left(), left);
        EXPECT_EQ(read_file(directory / "song.xm"), song);
        EXPECT_EQ(read_file(directory / "other.xm"), other);
        return result;
    }

    std::vector<uint8_t> song;
    std::vector<uint8_t> other;
    std::vector<std::pair<std::string, XmSong>> more_modules;
};

// What cannot be written leaves nothing that looks whole, and says why.
TEST_F(ToolFailure, NoWavClaimsMoreThanItHolds)
{
    const FailureCase cases[] = {
        {"a full disk",
         "xmrender song.xm /dev/full",
         1,
         "xmrender: /dev/full: No space left on device\n",
         {}},
        {"a file-size limit (of 10 KB)",
         "ulimit -f 20; xmrender --seconds 10 song.xm out.wav",
         1,
         "xmrender: out.wav: File too large\n",
         {}},
        {"SIGINT during the render (which a background job would ignore)",
         "timeout --preserve-status -s INT 1 xmrender --quiet --seconds 21600 song.xm out.wav",
         130,
         "",
         {}},
        {"SIGTERM during the render of stems",
         signalled("TERM", "--seconds 21600 --stems tracks song.xm", "tracks/04.wav"),
         143,
         "",
         {"tracks"}},
        {"SIGHUP (a closed terminal) during the render",
         signalled("HUP", "--seconds 21600 song.xm out.wav", "out.wav"),
         129,
         "",
         {}},
        {"SIGHUP during the render of stems",
         signalled("HUP", "--seconds 21600 --stems tracks song.xm", "tracks/04.wav"),
         129,
         "",
         {"tracks"}},
        {"a stem that cannot be opened",
         "mkdir -p tracks/03.wav; xmrender --stems tracks song.xm",
         1,
         "xmrender: tracks/03.wav: Is a directory\n",
         {"tracks", "tracks/03.wav"}},
        {"SIGTERM during the render to standard output sent to a file",
         "xmrender --quiet --seconds 21600 song.xm - > out.wav & pid=$!; n=0; while "
         "[ $(stat -c %s out.wav 2>/dev/null || echo 0) -lt 100000 ] && [ $n -lt 500 ]; do "
         "sleep 0.01; n=$((n + 1)); "
         "done; kill -TERM $pid; wait $pid; s=$?; cmp -s -n 4 -i 40:0 out.wav /dev/zero && "
         "echo no sound claimed; exit $s",
         143,
         "",
         {"out.wav"},
         "no sound claimed"},
        {"a whole render", "xmrender song.xm out.wav", 0, "", {"out.wav"}},
        {"a whole render to standard output sent to a file",
         "xmrender song.xm - > out.wav && xmrender song.xm file.wav && cmp out.wav file.wav",
         0,
         "",
         {"file.wav", "out.wav"}},
    };
    for (const FailureCase& c : cases) expect_case(c);
}

// A closed pipe stops the render at its first failed write, with SIGPIPE ignored; the six
// hours that it asks for would take seconds.
TEST_F(ToolFailure, TheFirstFailedWriteStopsTheRender)
{
    const FailureCase cases[] = {
        {"standard output closed",
         "trap '' PIPE; (timeout 20 xmrender --seconds 21600 song.xm -; echo $? > code) | "
         "head -c 100 > /dev/null; exit $(cat code)",
         1,
         "xmrender: standard output: Broken pipe\n",
         {"code"}},
    };
    for (const FailureCase& c : cases) expect_case(c);
}

// Modules of millions of short rows, or passes that together last too long: --info and the
// refusals come at once (the times are in bench/song_end), and each names the bound that
// ended a pass or refused the passes.
TEST_F(ToolFailure, HostileModulesAreBounded)
{
    XmSong looped;  // 8 turns of a 65535-row pattern looped 15 times, rows of 3 frames
    looped.channels = 1;
    looped.speed = 1;
    looped.bpm = 32767;
    looped.orders.assign(8, 0);
    put_cell(looped, 0, 0, 0, {0, 0, 0, 0x0E, 0x60});
    looped.patterns[0].rows = 65535;
    looped.patterns[0].cells.resize(65535);
    put_cell(looped, 0, 65534, 0, {0, 0, 0, 0x0E, 0x6F});
    XmSong tall = looped;  // two 65535-row patterns at 255 BPM: 21 minutes a pass
    tall.bpm = 255;
    XmPattern empty;
    empty.rows = 65535;
    tall.patterns = {empty, empty};
    tall.orders = {0, 1};
    XmSong rapid = tall;  // a pass of 65535 rows of 3 frames: 4.458 s
    rapid.bpm = 32767;
    rapid.patterns = {empty};
    rapid.orders = {0};
    XmSong slow = rapid;  // 2000 rows of 2.4 s that never come round within the hour
    slow.speed = 31;
    slow.bpm = 32;
    slow.patterns[0].rows = 2000;
    const std::string cut_rows =
        "xmrender: the pass was cut after 367,500 rows, before its rows "
        "came round again\n";
    const std::string cut_hour = "was cut at 60 minutes, before its rows came round again";
    const FailureCase cases[] = {
        {"--info on 8 million looped rows",
         "xmrender --info looped.xm",
         0,
         "",
         {},
         "\"pass_cut\": \"rows\", \"duration\": 25.000, \"frames\": " +
             std::to_string(3 * PASS_LIMIT_ROWS) + "}"},
        {"a render of them", "xmrender looped.xm /dev/null", 0, cut_rows, {}},
        {"--info of a pass cut at the hour",
         "xmrender --info slow.xm",
         0,
         "",
         {},
         "\"pass_cut\": \"minutes\""},
        {"--info of a song that comes round",
         "xmrender --info song.xm",
         0,
         "",
         {},
         "\"pass_cut\": null, \"duration\": 0.960, \"frames\": 42336}"},
        // The line comes before the render, which a full disk cuts short.
        {"--loops 1 of a pass cut at the hour",
         "xmrender --quiet slow.xm /dev/full",
         1,
         "xmrender: the pass " + cut_hour + "\nxmrender: /dev/full: No space left on device\n",
         {}},
        {"--loops 2 of it",
         "xmrender --loops 2 slow.xm /dev/full",
         1,
         "xmrender: pass 1 of 2 " + cut_hour + ": pass 2 is left out\n",
         {}},
        {"--loops 5 of it",
         "xmrender --loops 5 slow.xm /dev/null",
         0,
         "xmrender: pass 1 of 5 " + cut_hour + ": passes 2 to 5 are left out\n",
         {}},
        {"--loops 33 of 65535 rows of 3 frames",
         "xmrender --loops 33 rapid.xm /dev/null",
         0,
         "",
         {}},
        {"--loops 34 of them, past the rows searched",
         "xmrender --loops 34 rapid.xm out.wav",
         1,
         "xmrender: 34 passes of the song hold more than 2,205,000 rows, the most that the "
         "search for their end steps through\n",
         {}},
        {"--loops 1000 of 21 minutes",
         "xmrender --loops 1000 tall.xm out.wav",
         1,
         "xmrender: 1000 passes of the song last longer than 6 hours\n",
         {}},
        {"--loops 17 of 21 minutes",
         "xmrender --loops 17 tall.xm out.wav",
         1,
         "xmrender: 17 passes of the song last longer than 6 hours\n",
         {}},
        {"xmplay --loops 1000 of 21 minutes",
         "xmplay --loops 1000 tall.xm",
         1,
         "xmplay: 1000 passes of the song last longer than 6 hours\n",
         {}},
    };
    more_modules = {{"looped", looped}, {"tall", tall}, {"rapid", rapid}, {"slow", slow}};
    for (const FailureCase& c : cases) expect_case(c);
    const std::string help = run(PROGRAMS + "xmrender --help").out;
    for (const char* bound : {"60 minutes", "367500 rows", "2205000 rows"})
        EXPECT_NE(help.find(bound), std::string::npos) << bound;
}

// A module that does not fit in the memory left says so, whether it comes from a file or a
// pipe; a stream without end is refused before it takes all the memory there is.
TEST_F(ToolFailure, TooLittleMemory)
{
    const std::string big = "{ cat claim.xm; head -c 30000000 /dev/zero; }";  // 30 M frames
    const std::string not_enough = " not enough memory to load ";
    std::vector<FailureCase> cases;
    for (const std::string tool : {"xmrender --info", "xmrender --quiet", "xmplay"}) {
        const std::string output = tool == "xmrender --quiet" ? " out.wav" : "";
        cases.push_back({tool + " of 30 million frames under 80 MB",
                         big + " > big.xm; " + within_memory(80000, tool + " big.xm" + output),
                         1,
                         tool.substr(0, tool.find(' ')) + ":" + not_enough + "big.xm\n",
                         {"big.xm"}});
    }
    const FailureCase more[] = {
        {"them from a pipe",
         big + " | " + within_memory(80000, "xmrender - out.wav"),
         1,
         "xmrender:" + not_enough + "standard input\n",
         {}},
        {"them without a limit",
         big + " > big.xm; xmrender --info big.xm",
         0,
         "",
         {"big.xm"},
         "\"samples\": 1,"},
        {"a 150 MB module from a pipe under 200 MB",
         "{ cat huge.xm; head -c 150000000 /dev/zero; } | " +
             within_memory(200000, "xmrender - out.wav"),
         1,
         "xmrender:" + not_enough + "standard input\n",
         {}},
        {"a stream of 1 GiB under 200 MB",
         "{ cat huge.xm; head -c 1G /dev/zero; } | " + within_memory(200000, "xmrender --info -"),
         1,
         "xmrender:" + not_enough + "standard input\n",
         {}},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));
    more_modules = {{"claim", claiming_sample(30000000)}, {"huge", claiming_sample(150000000)}};
    for (const FailureCase& c : cases) expect_case(c);
}

// What --info, --help and --version print is written, or the exit code says it was not.
TEST_F(ToolFailure, AnAnswerThatCannotBeWrittenFails)
{
    const FailureCase cases[] = {
        {"--info to a full disk",
         "xmrender --info song.xm > /dev/full",
         1,
         "xmrender: standard output: No space left on device\n",
         {}},
        {"--info with standard output closed",
         "xmrender --info song.xm >&-",
         1,
         "xmrender: standard output: Bad file descriptor\n",
         {}},
        {"--help to a full disk",
         "xmrender --help > /dev/full",
         1,
         "xmrender: standard output: No space left on device\n",
         {}},
        {"--version with standard output closed",
         "xmrender --version >&-",
         1,
         "xmrender: standard output: Bad file descriptor\n",
         {}},
    };
    for (const FailureCase& c : cases) expect_case(c);
}

// An output name is refused only when it is itself too long, and a symbolic link only where
// writing would put a plain file in its place; a module that is a link loop is told alike.
TEST_F(ToolFailure, LongNamesAndBrokenLinks)
{
    const std::string longest = std::string(240, 'a') + ".wav";  // its temporary name would not fit
    std::string accented;                                        // 244 bytes of two-byte characters
    for (int i = 0; i < 120; ++i) accented += "\xc3\xa9";
    accented += ".wav";
    const std::string too_long = std::string(252, 'a') + ".wav";
    const std::string loop = "is a symbolic link in a loop\n";
    const FailureCase cases[] = {
        {"an output name of 244 bytes", "xmrender song.xm " + longest, 0, "", {longest}},
        {"one of 244 bytes in two-byte characters",
         "xmrender song.xm " + accented,
         0,
         "",
         {accented}},
        {"one of 256 bytes",
         "xmrender song.xm " + too_long,
         1,
         "xmrender: " + too_long + ": File name too long\n",
         {}},
        {"an output that is a link loop, even with --force",
         "ln -s loop.wav loop.wav; xmrender --force song.xm loop.wav; s=$?; test -L loop.wav && "
         "exit $s",
         1,
         "xmrender: loop.wav: " + loop,
         {"loop.wav"}},
        {"an output that links into a folder that does not exist",
         "ln -s nowhere/out.wav link.wav; xmrender song.xm link.wav; s=$?; test -L link.wav && "
         "exit $s",
         1,
         "xmrender: link.wav: is a symbolic link to nowhere/out.wav, in a folder that does not "
         "exist\n",
         {"link.wav"}},
        {"a stem that is a link loop",
         "mkdir tracks; ln -s 02.wav tracks/02.wav; xmrender --stems tracks song.xm",
         1,
         "xmrender: tracks/02.wav: " + loop,
         {"tracks", "tracks/02.wav"}},
        {"an output that links to a file not made yet, in a folder that exists",
         "mkdir made; ln -s made/out.wav link.wav; xmrender song.xm link.wav && test -L link.wav",
         0,
         "",
         {"link.wav", "made", "made/out.wav"}},
        {"a module that is a link loop, rendered",
         "ln -s loop.xm loop.xm; xmrender loop.xm out.wav",
         1,
         "xmrender: loop.xm: " + loop,
         {"loop.xm"}},
        {"the same, --info",
         "ln -s loop.xm loop.xm; xmrender --info loop.xm",
         1,
         "xmrender: loop.xm: " + loop,
         {"loop.xm"}},
        {"the same, xmplay",
         "ln -s loop.xm loop.xm; xmplay loop.xm",
         1,
         "xmplay: loop.xm: " + loop,
         {"loop.xm"}},
    };
    for (const FailureCase& c : cases) expect_case(c);
}

// --loops takes whole decimal numbers, --seconds decimal ones, within the same limits for
// both tools; every usage error names the argument it refuses.
TEST_F(ToolFailure, NumbersAndUsageErrors)
{
    const struct {
        std::string arguments;
        std::string why;  // after "TOOL: "
    } refusals[] = {
        {"--seconds inf", "--seconds: 'inf' is not a number of seconds above 0 and up to 21600"},
        {"--seconds 1e300", "--seconds: '1e300' is not a number of seconds"},
        {"--seconds 21600.5", "--seconds: '21600.5' is not a number of seconds"},
        {"--seconds 0", "--seconds: '0' is not a number of seconds"},
        {"--seconds -1", "--seconds: '-1' is not a number of seconds"},
        {"--seconds 0x10", "--seconds: '0x10' is not a number of seconds"},
        {"--seconds 2.", "--seconds: '2.' is not a number of seconds"},
        {"--loops 0x10", "--loops: '0x10' is not a whole number from 1 to 1000"},
        {"--loops ' 3'", "--loops: ' 3' is not a whole number from 1 to 1000"},
        {"--loops 1e1", "--loops: '1e1' is not a whole number from 1 to 1000"},
        {"--loops 1.5", "--loops: '1.5' is not a whole number from 1 to 1000"},
        {"--loops 0", "--loops: '0' is not a whole number from 1 to 1000"},
        {"--loops 1001", "--loops: '1001' is not a whole number from 1 to 1000"},
        {"--loops 99999999999", "--loops: '99999999999' is not a whole number"},
        {"--loops 2 --seconds 3", "--seconds: not with --loops"},
        {"--seconds 3 --loops 2", "--loops: not with --seconds"},
        {"--loops 2 --loops 3", "--loops: given twice"},
        {"--seconds 2 --seconds 2", "--seconds: given twice"},
        {"--loops", "--loops: needs a number"},
        {"--bogus", "--bogus: unknown option"},
        {"--help", "--help: only alone"},
    };
    std::vector<FailureCase> cases;
    for (const auto& r : refusals) {
        for (const std::string tool : {"xmrender", "xmplay"}) {
            const std::string paths = tool == "xmrender" ? " song.xm out.wav" : " song.xm";
            cases.push_back({tool + " " + r.arguments,
                             tool + paths + " " + r.arguments,
                             2,
                             tool + ": " + r.why,
                             {}});
        }
    }
    const FailureCase xmrender_only[] = {
        {"xmrender, a third path",
         "xmrender song.xm a.wav b.wav",
         2,
         "xmrender: b.wav: one path too many\n",
         {}},
        {"xmrender, an output with --stems",
         "xmrender --stems tracks song.xm a.wav",
         2,
         "xmrender: a.wav: not with --stems\n",
         {}},
        {"xmrender, no output", "xmrender song.xm", 2, "xmrender: OUT.wav: missing", {}},
        {"xmrender, --quiet twice",
         "xmrender --quiet --quiet song.xm a.wav",
         2,
         "xmrender: --quiet: given twice\n",
         {}},
        {"xmrender, --stems without a folder",
         "xmrender song.xm --stems",
         2,
         "xmrender: --stems: needs a folder\n",
         {}},
        {"xmplay, an unknown option after the modules",
         "xmplay song.xm other.xm --loud",
         2,
         "xmplay: --loud: unknown option",
         {}},
        {"xmplay, no module", "xmplay", 2, "xmplay: FILE: missing", {}},
        {"the most passes taken", "xmrender --loops 1000 tick.xm a.wav", 0, "", {"a.wav"}},
        {"the most seconds taken (then a full disk)",
         "xmrender --seconds 21600 song.xm /dev/full",
         1,
         "xmrender: /dev/full: No space left on device\n",
         {}},
        {"a fraction of a second", "xmrender --seconds 0.25 song.xm a.wav", 0, "", {"a.wav"}},
    };
    cases.insert(cases.end(), std::begin(xmrender_only), std::end(xmrender_only));
    XmSong tick;  // one row of one tick at 255 BPM: 432 frames a pass
    tick.speed = 1;
    tick.bpm = 255;
    tick.patterns.resize(1);
    tick.patterns[0].rows = 1;
    more_modules = {{"tick", tick}};
    for (const FailureCase& c : cases) {
        const ToolRun result = expect_case(c);
        if (c.exit_code == 2) {
            EXPECT_NE(result.err.find("usage: "), std::string::npos) << c.what;
        }
    }
}

// No module is written over; a file that is not a WAV only with --force.
TEST_F(ToolFailure, NoModuleIsDestroyed)
{
    const FailureCase cases[] = {
        {"another module",
         "xmrender song.xm other.xm",
         1,
         "xmrender: other.xm: exists and is not a WAV file (--force writes over it)\n",
         {}},
        {"its own input",
         "xmrender song.xm song.xm",
         1,
         "xmrender: song.xm: is the module being rendered, not written over\n",
         {}},
        {"its own input, forced, by another name",
         "xmrender --force song.xm ./song.xm",
         1,
         "xmrender: ./song.xm: is the module being rendered",
         {}},
        {"its own input through a link",
         "ln -s song.xm link.wav; xmrender song.xm link.wav",
         1,
         "xmrender: link.wav: is the module being rendered",
         {"link.wav"}},
        {"a text file",
         "echo notes > notes.txt; xmrender song.xm notes.txt; s=$?; "
         "grep -q notes notes.txt && exit $s",
         1,
         "notes.txt: exists and is not a WAV file",
         {"notes.txt"}},
        {"a text file, forced",
         "echo notes > notes.txt; xmrender --force song.xm notes.txt && "
         "head -c 4 notes.txt",
         0,
         "",
         {"notes.txt"},
         "RIFF"},
        {"a stem over a module",
         "mkdir tracks; cp other.xm tracks/02.wav; "
         "xmrender --stems tracks song.xm",
         1,
         "xmrender: tracks/02.wav: exists and is not a WAV",
         {"tracks", "tracks/02.wav"}},
        {"a WAV, an empty file and a device",
         "xmrender song.xm a.wav && : > b.wav && "
         "xmrender --seconds 0.1 song.xm a.wav && xmrender song.xm b.wav && "
         "xmrender song.xm /dev/null",
         0,
         "",
         {"a.wav", "b.wav"}},
    };
    for (const FailureCase& c : cases) expect_case(c);
    EXPECT_NE(run(PROGRAMS + "xmrender --help").out.find("--force"), std::string::npos);
}

// A module from standard input, a pipe or a FIFO is read whole and plays as the file does.
TEST_F(ToolFailure, ModulesFromPipesAndFifos)
{
    const std::string same = " && xmrender song.xm file.wav && cmp file.wav out.wav";
    const FailureCase cases[] = {
        {"standard input", "xmrender - out.wav < song.xm" + same, 0, "", {"file.wav", "out.wav"}},
        {"a pipe", "cat song.xm | xmrender - out.wav" + same, 0, "", {"file.wav", "out.wav"}},
        {"a FIFO with a writer",
         "mkfifo fifo; cat song.xm > fifo & xmrender fifo out.wav" + same,
         0,
         "",
         {"fifo", "file.wav", "out.wav"}},
        {"a process substitution",
         "bash -c 'xmrender <(cat song.xm) out.wav'" + same,
         0,
         "",
         {"file.wav", "out.wav"}},
        {"--info from standard input",
         "xmrender --info - < song.xm",
         0,
         "",
         {},
         "\"frames\": 42336}"},
        {"xmplay from a pipe", "cat song.xm | xmplay -", 0, "", {}},
        {"an empty standard input",
         "xmrender - out.wav < /dev/null",
         1,
         "xmrender: standard input: not an Extended Module\n",
         {}},
        {"a device without end",
         "xmrender /dev/zero out.wav",
         1,
         "xmrender: /dev/zero: not an Extended Module\n",
         {}},
        {"a file over 2 GiB",
         "truncate -s 2G big.xm; xmrender big.xm out.wav",
         1,
         "xmrender: big.xm: too large\n",
         {"big.xm"}},
        {"--info of a file over 2 GiB",
         "truncate -s 2G big.xm; xmrender --info big.xm",
         1,
         "xmrender: big.xm: too large\n",
         {"big.xm"}},
    };
    for (const FailureCase& c : cases) expect_case(c);
}

}  // namespace
