/*
 * Runs shell commands for the tool tests and builds the songs they feed in. SetUp makes a fresh
 * scratch folder, write_module puts a module there, run executes a command inside it and reads
 * back its two output streams, and TearDown deletes it. The folder path is the state these steps
 * share, so run and write_module work only between SetUp and TearDown.
 */
#include "tool_run.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/test_files.h"

void ToolTest::SetUp()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running at the same time apart; the removal below clears
    // what an earlier process with the same id left.
    directory = std::filesystem::temp_directory_path() /
                ("tools-test-" + std::to_string(getpid()) + "-" + test->name());
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
}

void ToolTest::TearDown()
{
    std::filesystem::remove_all(directory);
}

ToolRun ToolTest::run(const std::string& command) const
{
    const std::filesystem::path out = directory / "stdout";
    const std::filesystem::path err = directory / "stderr";
    // The parentheses make the redirections cover a whole pipeline, not just its last command.
    const std::string line = "cd '" + directory.string() + "' && (" + command + ") >'" +
                             out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    const std::vector<uint8_t> out_bytes = read_file(out);
    const std::vector<uint8_t> err_bytes = read_file(err);
    // A shell ended by a signal has no exit code and gives -1, which no real exit code equals.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            {out_bytes.begin(), out_bytes.end()},
            {err_bytes.begin(), err_bytes.end()}};
}

std::string ToolTest::write_module(const XmSong& xm, const std::string& name) const
{
    const std::vector<uint8_t> bytes = build_xm(xm);
    const std::filesystem::path path = directory / (name + ".xm");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

XmSong sounding_song(int rows, int tracks)
{
    XmSong xm;
    XmPattern pattern;
    pattern.rows = rows;
    pattern.cells.resize(size_t(rows) * xm.channels);
    xm.patterns.push_back(pattern);
    XmSample square = sample_16bit(std::vector<int16_t>(64, 12000));
    for (int i = 32; i < 64; ++i) square.frames[size_t(i)] = -12000;
    square.loop_type = 1;
    square.loop_length = 64;
    xm.instruments.push_back(instrument_with(square));
    for (int t = 0; t < tracks; ++t) {
        // Pans spread evenly from 0 to 255: three tracks get 0, 127 and 255. A single track
        // divides by 1 and gets 0.
        const uint8_t pan = uint8_t(t * 255 / (tracks > 1 ? tracks - 1 : 1));
        put_cell(xm, 0, 0, t, {uint8_t(37 + 12 * t), 1, 0, 0x08, pan});
    }
    return xm;
}
