// intro-capture --frames N --out DIR
//
// Runs the intro's composition on the software device without a window, one render_frame per
// frame as the intro's frame loop does, and writes every presented frame to
// DIR/frame_00001.png, DIR/frame_00002.png, ...
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "assets/assets.h"
#include "gfx/frame.h"
#include "gfx/graphics_resources.h"
#include "gfx/scroller.h"
#include "gfx/sprite_tables.h"
#include "platform/soft/soft_graphics.h"
#include "png_writer.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: intro-capture --frames N --out DIR\n");
    return 2;
}

// What the intro's start-up does before the graphics: note the scroll text's length and copy
// the sprites into their working table.
void prepare_effects()
{
    scroll_text_length = static_cast<int>(std::strlen(scroll_text));
    std::memcpy(sprite_vertices, initial_sprite_vertices, sizeof(sprite_vertices));
}

bool write_frame(const std::filesystem::path& directory, long number)
{
    const SoftFrame frame = soft_last_frame(device);
    if (frame.pixels == nullptr) {
        std::fprintf(stderr, "intro-capture: frame %ld was not presented\n", number);
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "frame_%05ld.png", number);
    const std::string path = (directory / name).string();
    return write_png(path.c_str(), frame.pixels, frame.pitch, frame.width, frame.height);
}

}  // namespace

int main(int argc, char** argv)
{
    long frames = 0;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || errno != 0 || frames <= 0 || frames > 99999) return usage();
        } else if (argument == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            return usage();
        }
    }
    if (frames == 0 || out == nullptr) return usage();

    const std::filesystem::path directory = out;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "intro-capture: cannot create %s: %s\n", out, error.message().c_str());
        return 1;
    }

    prepare_effects();
    present_parameters = {};
    present_parameters.Windowed = 1;
    if (!init_graphics(nullptr, false)) {
        std::fprintf(stderr, "intro-capture: the graphics could not be set up\n");
        release_graphics(false);
        return 1;
    }
    int status = 0;
    for (long number = 1; number <= frames; ++number) {
        render_frame();
        if (!write_frame(directory, number)) {
            status = 1;
            break;
        }
    }
    release_graphics(false);
    if (status == 0) std::printf("intro-capture: %ld frames in %s\n", frames, out);
    return status;
}
