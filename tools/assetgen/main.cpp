// assetgen: writes every embedded asset of the intro into a content folder (--write DIR), or
// checks that the files in a folder are exactly what it would write (--check DIR), and with
// --sheet FILE.png draws the logo and the four pages as the intro shows them into one picture. The
// intro's own content by default; --name, --pages, --scroller and --tune put the user's in its
// place. Every input is checked before anything is written; a bad one is told in one line,
// "assetgen: PLACE: WORDS", with exit code 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "assets/assets.h"
#include "tools/assetgen/intro_name.h"
#include "tools/assetgen/logo_picture.h"
#include "tools/assetgen/picture.h"
#include "tools/assetgen/scroll_font.h"
#include "tools/assetgen/sheet.h"
#include "tools/assetgen/texts.h"
#include "tools/assetgen/tune.h"

namespace {

// Exit code for a command line that cannot be parsed, kept apart from 1, which main returns for a
// refused input, a failed write or a difference.
constexpr int USAGE_ERROR = 2;

struct AssetFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct Options {
    bool check = false;
    std::string folder;
    std::string sheet;  // empty: none
    std::string logo;   // empty: drawn from the name
    std::string name = OWN_INTRO_NAME;
    std::string pages;     // empty: the intro's own
    std::string scroller;  // empty: the intro's own
    std::string tune;      // empty: the tune made from the score
};

// Copies the characters alone, with no terminator or added newline, so the asset is exactly as
// long as the string.
std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Binary mode and the stream-buffer iterators keep whitespace and line endings as they are, which
// --check needs for its byte-for-byte comparison. Earlier contents of bytes are replaced.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A failed open leaves the stream in a failed state and turns the write into a no-op, so the test
// at the end reports that case as well.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: assetgen (--write DIR | --check DIR | --sheet FILE.png)... [--name NAME] "
                 "[--pages FILE] [--scroller FILE] [--tune FILE.xm] [--logo FILE.png]\n");
    return USAGE_ERROR;
}

bool parse_options(int argc, char** argv, Options& options)
{
    struct Choice {
        const char* flag;
        std::string* value;
    };
    const Choice choices[] = {{"--write", &options.folder},      {"--check", &options.folder},
                              {"--name", &options.name},         {"--pages", &options.pages},
                              {"--scroller", &options.scroller}, {"--tune", &options.tune},
                              {"--sheet", &options.sheet},       {"--logo", &options.logo}};
    for (int i = 1; i < argc; i += 2) {
        const Choice* chosen = nullptr;
        for (const Choice& choice : choices)
            if (std::strcmp(argv[i], choice.flag) == 0) chosen = &choice;
        if (chosen == nullptr || i + 1 == argc) return false;
        if (chosen->value == &options.folder) {
            if (!options.folder.empty()) return false;
            options.check = std::strcmp(argv[i], "--check") == 0;
        }
        *chosen->value = argv[i + 1];
    }
    return !options.folder.empty() || !options.sheet.empty();
}

// Returns false so that a caller can print the message and refuse in a single return expression.
bool fail(const std::string& error)
{
    std::fprintf(stderr, "assetgen: %s\n", error.c_str());
    return false;
}

// An empty path selects the built-in text, and own is called only then. Otherwise fail runs only
// if reading failed, and its false becomes the result.
bool read_text(const std::string& path, TextFile (*own)(), TextFile& file)
{
    if (path.empty()) {
        file = own();
        return true;
    }
    std::string error;
    return read_text_file(path, file, error) || fail(error);
}

// Every file of the content folder, or false once an input is refused; with --sheet, the
// sheet is drawn too.
bool make_content(const Options& options, std::vector<AssetFile>& files)
{
    std::string error;
    if (!check_intro_name(options.name, error)) return fail(error);
    TextFile pages;
    TextFile scroller;
    if (!read_text(options.pages, intro_own_pages, pages) ||
        !read_text(options.scroller, intro_own_scroller, scroller))
        return false;
    const std::string page_text = make_page_text(pages, error);
    if (page_text.empty()) return fail(error);
    const std::string scroll_text = make_scroll_text(scroller, error);
    if (scroll_text.empty()) return fail(error);
    std::vector<uint8_t> module;
    if (options.tune.empty()) {
        module = make_tune(ASSETGEN_SCORE_DIR, error);
        if (module.empty()) return fail(error);
    } else if (!read_tune(options.tune, module)) {
        return false;
    }
    RgbImage logo;
    if (!options.logo.empty() && !read_logo_picture(options.logo, logo, error)) return fail(error);
    PictureAssets picture = make_picture(options.name, options.logo.empty() ? nullptr : &logo);
    if (!options.sheet.empty() && !write_sheet(options.sheet, picture, page_text, error))
        return fail(error);

    files = {
        {"intro_palette.bin", picture.palette_file},
        {"intro_picture.bin", picture.indices},
        {"scroll_font.bin", make_scroll_font()},
        {"page_text.txt", bytes_of(page_text)},
        {"scroll_text.txt", bytes_of(scroll_text)},
        {"intro_name.txt", bytes_of(options.name)},
        {"intro_module.xm", module},
    };
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) return usage();
    std::vector<AssetFile> files;
    if (!make_content(options, files)) return 1;

    if (options.folder.empty()) return 0;
    std::error_code made;
    if (!options.check) std::filesystem::create_directories(options.folder, made);
    int differences = 0;
    for (const AssetFile& file : files) {
        std::string path = options.folder + "/" + file.name;
        if (options.check) {
            std::vector<uint8_t> committed;
            if (!read_file(path, committed) || committed != file.bytes) {
                std::fprintf(stderr, "assetgen: %s differs from what the generator makes\n",
                             path.c_str());
                ++differences;
            }
        } else if (!write_file(path, file.bytes)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return differences == 0 ? 0 : 1;
}
