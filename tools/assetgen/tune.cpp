#include "tools/assetgen/tune.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "module/xm_loader.h"
#include "tools/assetgen/score_reader.h"
#include "tools/assetgen/tune_instruments.h"
#include "tools/module_source/module_source.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

constexpr int TUNE_CHANNELS = 4;  // drums, bass, chords, lead

constexpr ModuleMessages TUNE_MESSAGES = {"assetgen", nullptr, "not an Extended Module",
                                          "damaged or unsupported Extended Module", nullptr};

constexpr char XM_ID[] = "Extended Module: ";
constexpr int PROTRACKER_TAG_OFFSET = 1080;  // after the title, 31 samples and the order list

// The tags that ProTracker and its kin write after the order list: M.K. and its variants,
// and NCHN / NNCH for N channels.
bool is_protracker_tag(const char* tag)
{
    static const char* const TAGS[] = {"M.K.", "M!K!", "M&K!", "FLT4", "FLT8", "CD81", "OKTA"};
    for (const char* known : TAGS) {
        if (std::memcmp(tag, known, 4) == 0) return true;
    }
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    return (digit(tag[0]) && std::memcmp(tag + 1, "CHN", 3) == 0) ||
           (digit(tag[0]) && digit(tag[1]) && std::memcmp(tag + 2, "CH", 2) == 0);
}

// A ProTracker module given for the tune is told as what it is.
bool is_protracker_module(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[PROTRACKER_TAG_OFFSET + 4] = {};
    in.read(head, sizeof(head));
    return in.gcount() == std::streamsize(sizeof(head)) &&
           std::memcmp(head, XM_ID, sizeof(XM_ID) - 1) != 0 &&
           is_protracker_tag(head + PROTRACKER_TAG_OFFSET);
}

}  // namespace

std::vector<uint8_t> make_tune(const std::string& score_folder, std::string& error)
{
    XmSong song;
    if (!read_score(score_folder, TUNE_CHANNELS, song, error)) return {};
    song.tracker = "assetgen";
    song.flags = 0;  // Amiga periods
    song.instruments = make_tune_instruments();
    for (const XmPattern& pattern : song.patterns) {
        for (const NoteCell& cell : pattern.cells) {
            // Instruments count from 1 and 0 means none, hence the - 1. The size test comes first
            // and guards the index: with four instruments, a cell naming 5 stops there.
            if (cell.instrument > song.instruments.size() ||
                (cell.instrument && song.instruments[cell.instrument - 1].samples.empty())) {
                error = "the score plays instrument " + std::to_string(cell.instrument) +
                        ", which has no sample";
                return {};
            }
        }
    }
    return write_xm(song);
}

bool read_tune(const std::string& path, std::vector<uint8_t>& module)
{
    if (is_protracker_module(path)) {
        std::fprintf(stderr,
                     "%s: %s: a ProTracker module, not an Extended Module: convert it "
                     "with a tracker\n",
                     TUNE_MESSAGES.program, path.c_str());
        return false;
    }
    Song* song = open_module(path.c_str(), TUNE_MESSAGES);
    if (song == nullptr) return false;
    free_song(song);
    std::ifstream in(path, std::ios::binary);
    module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
