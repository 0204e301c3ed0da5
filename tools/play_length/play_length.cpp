#include "tools/play_length/play_length.h"

#include <cstdio>
#include <cstring>

#include "mixer/output_format.h"
#include "song_end/song_end.h"

namespace {

// Nine digits give at most 999,999,999, so the sum in read_whole cannot overflow.
constexpr int32_t MOST_DIGITS = 9;  // more than any limit has, fewer than overflow int32_t

// One to MOST_DIGITS decimal digits from first up to last.
bool digits_only(const char* first, const char* last)
{
    if (last == first || last - first > MOST_DIGITS) return false;
    for (const char* c = first; c != last; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

bool read_whole(const char* text, int32_t* value)
{
    if (!digits_only(text, text + std::strlen(text))) return false;
    *value = 0;
    for (const char* c = text; *c != '\0'; ++c) *value = *value * 10 + (*c - '0');
    return true;
}

// Digits with an optional fraction: "90", "2.5", "0.25".
bool read_decimal(const char* text, double* value)
{
    const char* end = text + std::strlen(text);
    const char* point = std::strchr(text, '.');
    if (!digits_only(text, point != nullptr ? point : end)) return false;
    // Both sides of the point need a digit, so ".5" and "2." are refused; a second point fails
    // here too, as it is no digit.
    if (point != nullptr && !digits_only(point + 1, end)) return false;
    // sscanf alone would also take signs, exponents and hexadecimal; the checks above keep them
    // from it.
    std::sscanf(text, "%lf", value);
    return true;
}

// A count with a comma between groups of three digits: "2,205,000".
struct Grouped {
    char text[32];
};

Grouped grouped(int64_t count)
{
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(count));
    Grouped out = {};
    int o = 0;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0) out.text[o++] = ',';
        out.text[o++] = digits[i];
    }
    return out;
}

// Tells on standard error that a bound, not the song, ended the last pass of `end`, and that
// the passes asked for after it are not played.
void tell_cut_pass(const SongEnd& end, int32_t passes, const char* program)
{
    if (end.cut == Bound::NONE) return;
    char which[48] = "the pass";
    if (passes > 1) std::snprintf(which, sizeof which, "pass %d of %d", end.passes, passes);
    char where[48];
    if (end.cut == Bound::ROWS) {
        std::snprintf(where, sizeof where, "after %s rows", grouped(PASS_LIMIT_ROWS).text);
    } else {
        std::snprintf(where, sizeof where, "at %d minutes", PASS_LIMIT_MINUTES);
    }
    char after[64] = "";
    if (end.passes + 1 == passes)
        std::snprintf(after, sizeof after, ": pass %d is left out", passes);
    if (end.passes + 1 < passes) {
        std::snprintf(after, sizeof after, ": passes %d to %d are left out", end.passes + 1,
                      passes);
    }
    std::fprintf(stderr, "%s: %s was cut %s, before its rows came round again%s\n", program, which,
                 where, after);
}

Taken refuse(const char* program, const char* option, const char* why)
{
    std::fprintf(stderr, "%s: %s: %s\n", program, option, why);
    return Taken::REFUSED;
}

}  // namespace

Taken take_play_length(int argc, char** argv, int* i, PlayLength* length, const char* program)
{
    const char* option = argv[*i];
    const bool loops = std::strcmp(option, "--loops") == 0;
    if (!loops && std::strcmp(option, "--seconds") != 0) return Taken::NOT_MINE;
    char why[96];
    // Tested before the number is read, so on this refusal *i still stands on the option.
    if (*length->given != '\0') {
        std::snprintf(why, sizeof why, "not with %s", length->given);
        return refuse(program, option,
                      std::strcmp(length->given, option) == 0 ? "given twice" : why);
    }
    if (*i + 1 >= argc) return refuse(program, option, "needs a number");
    const char* number = argv[++*i];
    if (loops) {
        int32_t passes = 0;
        if (!read_whole(number, &passes) || passes < 1 || passes > MAX_PASSES) {
            std::snprintf(why, sizeof why, "'%s' is not a whole number from 1 to %d", number,
                          MAX_PASSES);
            return refuse(program, option, why);
        }
        length->loops = passes;
    } else {
        double seconds = 0.0;
        if (!read_decimal(number, &seconds) || !(seconds > 0.0) || seconds > MAX_SECONDS) {
            std::snprintf(why, sizeof why, "'%s' is not a number of seconds above 0 and up to %g",
                          number, MAX_SECONDS);
            return refuse(program, option, why);
        }
        length->seconds = seconds;
    }
    // Keeps the pointer into argv, not a copy, for the next call's test and message.
    length->given = option;
    return Taken::TAKEN;
}

int64_t set_up_play_length(Song* song, const PlayLength& length, const char* program,
                           int64_t* ticks)
{
    song->tick_function = song_end_tick;
    if (length.seconds > 0.0) {
        set_song_end({INT64_MAX, 0, 0, Bound::NONE, Bound::NONE});
        if (ticks != nullptr) *ticks = INT64_MAX;
        return int64_t(length.seconds * OUTPUT_RATE);
    }
    const SongEnd end = find_song_end(song, length.loops, MAX_FRAMES);
    const int64_t frames = frames_through_ramp_down(end);
    if (end.too_long == Bound::ROWS) {
        std::fprintf(stderr,
                     "%s: %d passes of the song hold more than %s rows, the most that the search "
                     "for their end steps through\n",
                     program, length.loops, grouped(MAX_SEARCHED_ROWS).text);
        return -1;
    }
    if (end.too_long == Bound::FRAMES || frames > MAX_FRAMES) {
        std::fprintf(stderr, "%s: %d passes of the song last longer than %d hours\n", program,
                     length.loops, MAX_HOURS);
        return -1;
    }
    tell_cut_pass(end, length.loops, program);
    set_song_end(end);
    if (ticks != nullptr) *ticks = end.ticks;
    return frames;
}
