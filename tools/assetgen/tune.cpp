/*
 * Supplies the bytes of the tune's module, either built from a text score and synthesised
 * instruments or taken from an existing file. make_tune needs the instruments in place before it
 * checks the cells, and writes the module only when that check passes.
 */
#include "tools/assetgen/tune.h"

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
    // Loaded just to see whether the loader accepts it, then freed; the result is the file's own
    // bytes.
    Song* song = open_module(path.c_str(), TUNE_MESSAGES);
    if (song == nullptr) return false;
    free_song(song);
    std::ifstream in(path, std::ios::binary);
    module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
