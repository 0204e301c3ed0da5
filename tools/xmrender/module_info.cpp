#include "module_info.h"

#include <cstdio>
#include <string>

#include "mixer/output_format.h"
#include "module/xm_loader.h"
#include "module_messages.h"
#include "song_end/song_end.h"
#include "tools/module_source/module_words.h"
#include "tools/module_source/shortfall_text.h"

namespace {

constexpr int32_t PATTERN_COUNT_OFFSET = 70;  // the file's count; the Song keeps its slots
// The bound that ended the pass, by SongEnd::cut; null when the song came round.
constexpr const char* PASS_CUT_BY[] = {"null", "\"minutes\"", "\"rows\""};

int32_t count_samples(const Song* song)
{
    int32_t samples = 0;
    for (int32_t i = 0; i < song->instrument_count; ++i)
        samples += song->instruments[i].sample_count;
    return samples;
}

int32_t file_pattern_count(const ModuleHeader& header)
{
    const uint8_t* count = header.bytes + PATTERN_COUNT_OFFSET;
    return count[0] | count[1] << 8;
}

std::string name_of(const Instrument& instrument)
{
    return trimmed_name(instrument.name, sizeof instrument.name);
}

std::string name_of(const Sample& sample)
{
    return trimmed_name(sample.name, sizeof sample.name);
}

// [{"name": "...", "samples": ["...", ...]}, ...], one entry per instrument.
std::string json_instruments(const Song* song)
{
    std::string text = "[";
    for (int32_t i = 0; i < song->instrument_count; ++i) {
        const Instrument& instrument = song->instruments[i];
        text += i > 0 ? ", " : "";
        text += "{\"name\": " + json_string(name_of(instrument)) + ", \"samples\": [";
        for (int32_t j = 0; j < instrument.sample_count; ++j)
            text += (j > 0 ? ", " : "") + json_string(name_of(*instrument.samples[j]));
        text += "]}";
    }
    return text + "]";
}

std::string json_shortfall(const Song* song)
{
    const std::string words = shortfall_text(song);
    if (words.empty()) return "null";
    const FileShortfall& s = song->shortfall;
    char counts[320];
    std::snprintf(counts, sizeof counts,
                  "{\"file_bytes\": %lld, \"described_bytes\": %lld, \"headers_cut\": %s, "
                  "\"patterns_cut\": %d, \"instruments_cut\": %d, \"samples\": %d, "
                  "\"samples_cut\": %d, \"samples_without_data\": %d, \"text\": ",
                  static_cast<long long>(s.file_bytes), static_cast<long long>(s.described_bytes),
                  s.headers_cut ? "true" : "false", s.patterns_cut, s.instruments_cut, s.samples,
                  s.samples_cut, s.samples_empty);
    return counts + json_string(words) + "}";
}

void print_json(const Song* song, const ModuleHeader& header, const SongEnd& end)
{
    std::printf(
        "{\"title\": %s, \"tracker\": %s, \"version\": \"%s\", "
        "\"channels\": %d, \"patterns\": %d, \"pattern_slots\": %d, \"instruments\": %d, "
        "\"samples\": %d, \"song_length\": %d, \"restart_position\": %d, \"linear\": %s, "
        "\"speed\": %d, \"bpm\": %d, \"instrument_names\": %s, \"cut_short\": %s, "
        "\"pass_cut\": %s, \"duration\": %.3f, \"frames\": %lld}\n",
        json_string(module_title(header)).c_str(), json_string(module_tracker(header)).c_str(),
        format_version(header).c_str(), song->channel_count, file_pattern_count(header),
        song->pattern_slots, song->instrument_count, count_samples(song), song->song_length,
        song->restart_position, (song->flags & LINEAR_FREQUENCY_TABLE) ? "true" : "false",
        song->default_speed, song->default_bpm, json_instruments(song).c_str(),
        json_shortfall(song).c_str(), PASS_CUT_BY[size_t(end.cut)],
        double(end.frames) / OUTPUT_RATE, static_cast<long long>(end.frames));
}

std::string duration_text(int64_t frames)
{
    const int64_t milliseconds = frames * 1000 / OUTPUT_RATE;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld",
                  static_cast<long long>(milliseconds / 60000),
                  static_cast<long long>(milliseconds / 1000 % 60),
                  static_cast<long long>(milliseconds % 1000));
    return text;
}

// The instruments that have a name or samples, numbered as the pattern cells name them,
// each sample's name below its instrument.
void print_instrument_list(const Song* song)
{
    for (int32_t i = 0; i < song->instrument_count; ++i) {
        const Instrument& instrument = song->instruments[i];
        const std::string name = name_of(instrument);
        if (name.empty() && instrument.sample_count == 0) continue;
        std::printf("  %3d%s%s\n", i + 1, name.empty() ? "" : "  ", printable(name).c_str());
        for (int32_t j = 0; j < instrument.sample_count; ++j) {
            const std::string sample = name_of(*instrument.samples[j]);
            if (!sample.empty()) std::printf("         %s\n", printable(sample).c_str());
        }
    }
}

void print_text(const Song* song, const ModuleHeader& header, const SongEnd& end)
{
    std::printf("title        %s\n", printable(module_title(header)).c_str());
    std::printf("tracker      %s (format %s)\n", printable(module_tracker(header)).c_str(),
                format_version(header).c_str());
    std::printf("duration     %s (%s frames)\n", duration_text(end.frames).c_str(),
                grouped(end.frames).c_str());
    if (end.cut == Bound::ROWS)
        std::printf("pass cut     after %s rows\n", grouped(PASS_LIMIT_ROWS).c_str());
    if (end.cut == Bound::FRAMES) std::printf("pass cut     at %d minutes\n", PASS_LIMIT_MINUTES);
    std::printf("channels     %d\n", song->channel_count);
    std::printf("patterns     %d (%d slots)\n", file_pattern_count(header), song->pattern_slots);
    std::printf("song length  %d, restarting at %d\n", song->song_length, song->restart_position);
    std::printf("tempo        speed %d, %d BPM, %s frequencies\n", song->default_speed,
                song->default_bpm, (song->flags & LINEAR_FREQUENCY_TABLE) ? "linear" : "Amiga");
    const std::string shortfall = shortfall_text(song);
    if (!shortfall.empty()) std::printf("cut short    %s\n", shortfall.c_str());
    std::printf("instruments  %d, samples %d\n", song->instrument_count, count_samples(song));
    print_instrument_list(song);
}

}  // namespace

int print_module_info(const char* path, InfoForm form)
{
    ModuleHeader header;
    Song* song = open_module(path, INFO_MESSAGES, &header);
    if (!song) return 1;
    const SongEnd end = find_song_end(song, 1);
    if (form == InfoForm::TEXT) {
        print_text(song, header, end);
    } else {
        print_json(song, header, end);
    }
    free_song(song);
    return 0;
}
