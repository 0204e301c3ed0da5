// What xmrender --info tells of a module's own words, and how the tools warn of a file cut
// short.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/xm_builder.h"
#include "tool_run.h"

namespace {

const std::string XMRENDER = XMRENDER_PROGRAM;

// Names as musicians write them: a quote, a backslash, a control byte, a byte of a PC's own
// character set, and the padding of spaces and NULs that the file adds.
XmSong named_song()
{
    XmSong xm = sounding_song(4, 1);
    xm.name = "a \"big\" \\ tune   ";
    xm.tracker = "Tracker \x01 2.0";
    xm.instruments[0].name = "(\xb8) 1994 somebody";
    xm.instruments[0].samples[0].name = "kick  ";
    XmInstrument empty;
    empty.name = "greetings";
    xm.instruments.push_back(empty);
    return xm;
}

class ModuleInfo : public ToolTest {
public:
    // The module's bytes cut to `length`, written as NAME.xm.
    std::string write_cut(const std::vector<uint8_t>& bytes, size_t length,
                          const std::string& name) const
    {
        const std::string path = (directory / (name + ".xm")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(length));
        return path;
    }
};

TEST_F(ModuleInfo, TellsTheNamesAsTheFileHoldsThem)
{
    const std::string song = write_module(named_song(), "named");
    const ToolRun json = run(XMRENDER + " --info " + song);
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const std::string instruments = R"("instrument_names": [)"
                                    R"({"name": "(\u00b8) 1994 somebody", "samples": ["kick"]}, )"
                                    R"({"name": "greetings", "samples": []}])";
    for (const std::string& field : {
             std::string(R"("title": "a \"big\" \\ tune")"),
             std::string(R"("tracker": "Tracker \u0001 2.0")"),
             std::string(R"("version": "1.04")"),
             instruments,
             std::string(R"("cut_short": null)"),
         })
        EXPECT_NE(json.out.find(field), std::string::npos) << field << "\n" << json.out;

    const ToolRun text = run(XMRENDER + " --info --text " + song);
    ASSERT_EQ(text.exit_code, 0) << text.err;
    const std::string list =
        "instruments  2, samples 1\n"
        "    1  (.) 1994 somebody\n"
        "         kick\n"
        "    2  greetings\n";
    for (const std::string& line : {
             std::string("title        a \"big\" \\ tune\n"),
             std::string("tracker      Tracker . 2.0 (format 1.04)\n"),
             list,
         })
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
    EXPECT_EQ(text.err, "");
}

// A module of two patterns and two instruments: the first with two 8-bit samples of 100
// frames, the second with one 16-bit sample of 200 frames, whose data ends the file.
XmSong three_sample_song()
{
    XmSong xm = sounding_song(4, 2);
    xm.orders = {0, 1};
    xm.patterns.push_back(xm.patterns[0]);
    XmInstrument first = instrument_with(sample_8bit(std::vector<int16_t>(100, 20)));
    first.samples.push_back(sample_8bit(std::vector<int16_t>(100, -20)));
    xm.instruments = {first, instrument_with(sample_16bit(std::vector<int16_t>(200, 900)))};
    return xm;
}

// Loaded with what it holds, played with exit code 0, and told in one line, by the render
// and by --info, which also carries it as a field.
TEST_F(ModuleInfo, FileCutShortIsToldWhatItLacks)
{
    const std::vector<uint8_t> bytes = build_xm(three_sample_song());
    const size_t whole = bytes.size();
    // The second instrument: its header (263 bytes), its sample header, its 400 data bytes.
    const size_t second_instrument = whole - 400 - 40 - 263;
    ASSERT_EQ(whole, 1646u);
    const struct {
        size_t length;
        const char* told;  // empty: nothing
    } cuts[] = {
        {whole, ""},
        {whole - 1, "the file ends at byte 1,645 of 1,646: 1 of 3 samples is cut short"},
        {whole - 400, "the file ends at byte 1,246 of 1,646: 1 of 3 samples has no data"},
        {second_instrument - 50,
         "the file ends at byte 893 of at least 943: 1 of 2 samples is cut short, "
         "1 of 2 instruments is missing"},
        {second_instrument - 200,
         "the file ends at byte 743 of at least 943: 2 of 2 samples have no data, "
         "1 of 2 instruments is missing"},
        {340,
         "the file ends at byte 340 of at least 349: 2 of 2 patterns are cut short, "
         "2 of 2 instruments are missing"},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.length);
        const std::string path = write_cut(bytes, cut.length, "cut");
        const std::string told = cut.told[0] ? "xmrender: " + path + ": " + cut.told + "\n" : "";
        const ToolRun render = run(XMRENDER + " --quiet " + path + " out.wav");
        EXPECT_EQ(render.exit_code, 0);
        EXPECT_EQ(render.err, told);
        const ToolRun info = run(XMRENDER + " --info " + path);
        EXPECT_EQ(info.exit_code, 0);
        EXPECT_EQ(info.err, told);
        const std::string field =
            cut.told[0] ? std::string("\"text\": \"") + cut.told + "\"}" : "\"cut_short\": null";
        EXPECT_NE(info.out.find(field), std::string::npos) << info.out;
    }
}

}  // namespace
