#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "mixer/mixer_voice.h"
#include "mixer/offline_render.h"
#include "mixer/output_stream.h"
#include "module/disk_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "replay/sequencer.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t RENDERED_FRAMES = 60 * int64_t{OUTPUT_RATE};
constexpr int64_t WINDOW_FRAMES = OUTPUT_RATE / 4;
constexpr double PAN_CENTRE = 127.5;

// Per window of the render: the loudness of each side as played, and where the module's own
// pan settings place the sound (-1 left .. 1 right), each sounding voice weighted by its
// volume and its sample's loudness.
struct Balance {
    std::vector<double> left, right;
    std::vector<double> placed, weight;
    std::map<const Sample*, double> sample_loudness;
    int64_t tick_frame = 0;  // where the tick being noted starts
    int32_t previous_tick_frames = 0;
};

Balance* balance = nullptr;

double loudness_of(const Sample* sample)
{
    auto [kept, fresh] = balance->sample_loudness.try_emplace(sample, 0.0);
    if (fresh && sample->length > 0) {
        double sum = 0;
        for (uint32_t k = 0; k < sample->length; ++k)
            sum += double(sample->data[k]) * sample->data[k];
        kept->second = std::sqrt(sum / sample->length);
    }
    return kept->second;
}

size_t window_of(int64_t frame)
{
    const size_t window = size_t(frame / WINDOW_FRAMES);
    if (balance->left.size() <= window) {
        for (std::vector<double>* v :
             {&balance->left, &balance->right, &balance->placed, &balance->weight})
            v->resize(window + 1);
    }
    return window;
}

// Runs the sequencer, then notes where the voices it left stand for the frames of this tick.
void note_voices(Song* song)
{
    balance->tick_frame += balance->previous_tick_frames;
    song_tick(song);
    balance->previous_tick_frames = song->samples_per_tick;
    const size_t window = window_of(balance->tick_frame);
    for (int32_t v = 0; v < MIXED_VOICES; ++v) {
        const MixerVoice& voice = voice_pool[v];
        if (voice.sample == nullptr) continue;
        const double w = double(voice.volume) * loudness_of(voice.sample) * song->samples_per_tick;
        balance->placed[window] += w * (voice.pan - PAN_CENTRE) / PAN_CENTRE;
        balance->weight[window] += w;
    }
}

bool note_sides(const int16_t* pcm, int32_t frame_count, void* context)
{
    auto* frame = static_cast<int64_t*>(context);
    for (size_t i = 0; i < size_t(frame_count); ++i, ++*frame) {
        const size_t window = window_of(*frame);
        balance->left[window] += double(pcm[2 * i]) * pcm[2 * i];
        balance->right[window] += double(pcm[2 * i + 1]) * pcm[2 * i + 1];
    }
    return true;
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double value : values) sum += value;
    return sum / double(values.size());
}

// Of two series of the same length; 0 when either stands still.
double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double mean_a = mean(a), mean_b = mean(b);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - mean_a) * (b[i] - mean_b);
        aa += (a[i] - mean_a) * (a[i] - mean_a);
        bb += (b[i] - mean_b) * (b[i] - mean_b);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

double standard_deviation(const std::vector<double>& values)
{
    const double centre = mean(values);
    double sum = 0;
    for (double value : values) sum += (value - centre) * (value - centre);
    return std::sqrt(sum / double(values.size()));
}

// The balance as heard and the balance that the module's pan settings give, window by window,
// over the windows that sound.
void balances_of(const fs::path& path, std::vector<double>* heard, std::vector<double>* placed)
{
    Song* song = load_song(path.string().c_str(), nullptr);
    ASSERT_NE(song, nullptr);
    Balance noted;
    balance = &noted;
    song->tick_function = note_voices;
    int64_t frame = 0;
    render_offline(song, RENDERED_FRAMES, note_sides, &frame);
    free_song(song);
    balance = nullptr;
    for (size_t i = 0; i < noted.left.size(); ++i) {
        const double l = std::sqrt(noted.left[i]);
        const double r = std::sqrt(noted.right[i]);
        if (l + r < 1e3 || noted.weight[i] <= 0) continue;  // a quiet window tells nothing
        heard->push_back((r - l) / (r + l));
        placed->push_back(noted.placed[i] / noted.weight[i]);
    }
}

// Each corpus file whose pan settings move its sound leans, over time, to the side where they
// place it: a mirrored stereo image correlates negatively. Files that keep every note at the
// centre, or as good as (a spread below 1 % of the way to either side), tell nothing.
TEST(CorpusBalance, StereoFilesLeanWhereTheirPanSettingsPlaceTheSound)
{
    const std::vector<fs::path> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << INTRO_CORPUS_DIR;
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    int stereo_files = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::vector<double> heard, placed;
        balances_of(path, &heard, &placed);
        ASSERT_FALSE(heard.empty());
        const double moved = standard_deviation(placed);
        const double r = correlation(heard, placed);
        std::printf("%-34s pan spread %.3f, balance correlation %+.3f\n",
                    path.filename().string().c_str(), moved, r);
        if (moved < 0.01) continue;
        ++stereo_files;
        EXPECT_GT(r, 0.5);
    }
    std::printf("%d of %zu files in stereo\n", stereo_files, files.size());
}

}  // namespace
