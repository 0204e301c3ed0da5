// xmrender [--seconds N] [--quiet] FILE|--embedded OUT.wav
// xmrender --info FILE
//
// Renders an Extended Module, or the intro's own tune, to a 44100 Hz 16-bit stereo WAV file
// through the same renderer that feeds the sound device (60 s unless --seconds says
// otherwise; a progress line on a terminal), or tells a module's facts as one JSON object.
// Exit codes: 0 done, 1 the module does not load or the file cannot be written, 2 usage error.
#include <cstdio>
#include <cstring>

#include "module_info.h"
#include "render_mode.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: xmrender [--seconds N] [--quiet] FILE|--embedded OUT.wav\n"
                 "       xmrender --info FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0) return print_module_info(argv[2]);
    RenderOptions options;
    if (!parse_render_options(argc, argv, &options)) return usage();
    return render_to_wav(options);
}
