// xmrender [--loops N | --seconds N] [--quiet] [--force] FILE|-|--embedded OUT.wav|-
// xmrender --stems DIR [--loops N | --seconds N] [--quiet] [--force] FILE|-|--embedded
// xmrender --info [--text] FILE|-
//
// Renders an Extended Module, or the intro's own tune, to a 44100 Hz 16-bit stereo WAV file
// through the same renderer that feeds the sound device: once through the song by default,
// with a progress line on a terminal. Or tells a module's facts, as one JSON object or as text.
// Exit codes: 0 done, 1 the module does not load or a file cannot be written, 2 usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "module_info.h"
#include "render_mode.h"
#include "song_end/song_end.h"
#include "tools/wav/wav_file.h"

namespace {

constexpr char USAGE[] =
    "usage: xmrender [--loops N | --seconds N] [--quiet] [--force] FILE|-|--embedded OUT.wav|-\n"
    "       xmrender --stems DIR [--loops N | --seconds N] [--quiet] [--force] FILE|-|--embedded\n"
    "       xmrender --info [--text] FILE|-\n"
    "       xmrender --help | --version\n";

void print_help()
{
    std::printf(
        "%s\n"
        "Renders an Extended Module, or the intro's own tune, to a 44100 Hz 16-bit stereo WAV\n"
        "file (- writes it to standard output). A FILE of - is read from standard input; it,\n"
        "a pipe or a FIFO is read whole before it is played. By default the song plays once:\n"
        "until playback would go back to a row that it has already played with the same\n"
        "pattern loop counts, followed by a ramp-down of whatever still sounds (128 frames).\n"
        "A pass that has not ended after %d minutes, or after %lld rows (which only a header\n"
        "tempo above 255 BPM reaches sooner), ends there: the passes after it are left out,\n"
        "and a line on standard error tells.\n"
        "\n"
        "  --loops N     play N passes of the song (1 to %d, lasting at most %d hours and\n"
        "                holding at most %lld rows)\n"
        "  --seconds N   render exactly N seconds (above 0, at most %g), whatever the song's\n"
        "                end\n"
        "  --stems DIR   write each track alone to DIR/01.wav, DIR/02.wav, ...: summed, the\n"
        "                tracks are the mix\n"
        "  --quiet       no progress line on standard error\n"
        "  --force       write over an existing file that is not a WAV file (never over the\n"
        "                module being rendered)\n"
        "  --embedded    the intro's own tune instead of a FILE\n"
        "  --info FILE   the module's facts and its one-pass duration, its title, tracker,\n"
        "                instrument and sample names, and what a file cut short lacks, as\n"
        "                one JSON object; \"pass_cut\" is \"minutes\" or \"rows\" where a bound\n"
        "                ended the pass\n"
        "  --text        with --info: the same as lines for a person\n"
        "\n"
        "A file is written under a temporary name beside it and named when it is whole: a\n"
        "render that fails or is interrupted leaves no file behind.\n"
        "\n"
        "Exit codes: 0 done, 1 the module does not load or a file cannot be written, 2 usage\n"
        "error.\n",
        USAGE, PASS_LIMIT_MINUTES, static_cast<long long>(PASS_LIMIT_ROWS), MAX_PASSES, MAX_HOURS,
        static_cast<long long>(MAX_SEARCHED_ROWS), MAX_SECONDS);
}

// The exit code once standard output has taken what was printed: 1, told on standard error,
// when it could not (a full disk, a closed descriptor), as for a WAV written there.
int flushed(int code)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
    std::fprintf(stderr, "xmrender: standard output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_help();
        return flushed(0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("xmrender %s\n", INTRO_VERSION);
        return flushed(0);
    }
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0)
        return flushed(print_module_info(argv[2], InfoForm::JSON));
    if (argc == 4 && std::strcmp(argv[1], "--info") == 0 && std::strcmp(argv[2], "--text") == 0)
        return flushed(print_module_info(argv[3], InfoForm::TEXT));
    RenderOptions options;
    if (!parse_render_options(argc, argv, &options)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    clean_up_wavs_on_signals();
    return render(options);
}
