#include "tools/assetgen/tune.h"

#include "tools/assetgen/score_reader.h"
#include "tools/assetgen/tune_instruments.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

constexpr int TUNE_CHANNELS = 4;  // drums, bass, chords, lead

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
            if (cell.instrument > song.instruments.size() || (cell.instrument && song.instruments[cell.instrument - 1].samples.empty())) {
                error = "the score plays instrument " + std::to_string(cell.instrument) + ", which has no sample";
                return {};
            }
        }
    }
    return write_xm(song);
}
