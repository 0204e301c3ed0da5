// The tools as a user runs them: a shell command line, its exit code and what it printed, in a
// scratch folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/xm_builder.h"

struct ToolRun {
    int exit_code;
    std::string out;
    std::string err;
};

class ToolTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    // `command` through the shell, in the scratch folder; standard output and error are kept.
    ToolRun run(const std::string& command) const;
    // The module written to the scratch folder as NAME.xm; returns its path.
    std::string write_module(const XmSong& xm, const std::string& name) const;

    std::filesystem::path directory;
};

// A 4-track song of `rows` rows at speed 6, 125 BPM, a looped square wave starting on each
// of the first `tracks` tracks at row 0, one octave apart and panned apart.
XmSong sounding_song(int rows, int tracks);
