#include "replay/tempo.h"

#include "mixer/output_format.h"

void set_bpm(Song* song, int32_t bpm)
{
    if (bpm <= 0) bpm = FALLBACK_BPM;  // only a broken header gets here
    song->bpm = bpm;
    // 1000 / (bpm * 0.4) * rate * 0.001 with the single-precision 0.4 and 0.001 truncates to
    // exactly this integer quotient for every tempo a module can give (docs/exactness.md;
    // checked by SetBpm.MatchesTheFloatFormulaForEveryHeaderTempo).
    int64_t frames = int64_t{OUTPUT_RATE} * 5 / (int64_t{bpm} * 2);
    song->samples_per_tick = frames < 1 ? 1 : int32_t(frames);
}
