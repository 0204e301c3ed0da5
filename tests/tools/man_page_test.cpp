// The manual pages say what --help says: the same usage lines, the same options, the same
// figures in them, and xmplay's keys; and man reads them without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "tool_run.h"

namespace {

struct Program {
    const char* name;
    std::string path;
    std::string man_page;
};

const Program PROGRAMS[] = {
    {"xmrender", XMRENDER_PROGRAM, TOOLS_SOURCE_DIR "/xmrender/xmrender.1"},
    {"xmplay", XMPLAY_PROGRAM, TOOLS_SOURCE_DIR "/xmplay/xmplay.1"},
};

std::string read_text(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The page's text without its font changes and with its minus signs plain.
std::string plain(const std::string& roff)
{
    std::string text = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// The lines of a section, from ".SH NAME" to the next section.
std::vector<std::string> section(const std::string& page, const std::string& name)
{
    std::vector<std::string> lines;
    std::istringstream in(page);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH ", 0) == 0)
            inside = line == ".SH " + name;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

// The first words of the entries of a section: ".B --quiet", ".BI --loops " N"".
std::set<std::string> entries(const std::vector<std::string>& lines)
{
    std::set<std::string> names;
    const std::regex entry(R"(^\.BI? ("?)([^"]*?)\1( ".*)?$)");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        if (lines[i] == ".TP" && std::regex_match(lines[i + 1], match, entry))
            names.insert(match[2].str());
    }
    return names;
}

// The words that begin the help's lines indented by two: its options and keys.
std::set<std::string> help_entries(const std::string& help, bool options)
{
    std::set<std::string> names;
    std::istringstream in(help);
    const std::regex entry(R"(^  (\S.*?)(   +| [A-Z]+   +).*$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, entry)) continue;
        const bool option = match[1].str().rfind("--", 0) == 0;
        if (option == options) names.insert(match[1].str());
    }
    return names;
}

class ManPage : public ToolTest, public testing::WithParamInterface<Program> {};

TEST_P(ManPage, AgreesWithTheHelp)
{
    const Program& program = GetParam();
    const std::string help = run(program.path + " --help").out;
    const std::string page = plain(read_text(program.man_page));
    ASSERT_FALSE(page.empty()) << program.man_page;

    // Every usage line of the help is a line of the synopsis.
    const std::vector<std::string> synopsis = section(page, "SYNOPSIS");
    std::istringstream in(help);
    for (std::string line; std::getline(in, line) && !line.empty();) {
        const std::string usage = std::regex_replace(line, std::regex("^(usage: | +)"), "");
        EXPECT_NE(std::find(synopsis.begin(), synopsis.end(), usage), synopsis.end()) << usage;
    }
    std::set<std::string> options = help_entries(help, true);
    options.insert({"--help", "--version"});
    EXPECT_EQ(entries(section(page, "OPTIONS")), options);
    EXPECT_EQ(entries(section(page, "KEYS")), help_entries(help, false));
    // The limits that the help prints from the program's constants.
    const std::regex digits(R"(\d+)");
    for (std::sregex_iterator number(help.begin(), help.end(), digits), end; number != end;
         ++number)
        EXPECT_NE(page.find(number->str()), std::string::npos) << number->str();
}

TEST_P(ManPage, ManReadsItWithoutAWarning)
{
    if (run("command -v man").exit_code != 0) GTEST_SKIP() << "man is not installed";
    const ToolRun read =
        run("MANWIDTH=80 man --warnings -l " + GetParam().man_page + " 2>&1 >/dev/null");
    EXPECT_EQ(read.exit_code, 0);
    EXPECT_EQ(read.out, "");
    EXPECT_NE(run("MANWIDTH=80 man -l " + GetParam().man_page).out.find("NAME"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, ManPage, testing::ValuesIn(PROGRAMS), case_name<Program>);

}  // namespace
