#include "tools/assetgen/intro_name.h"

#include "assets/assets.h"
#include "tools/assetgen/logo.h"
#include "tools/assetgen/text_file.h"

namespace {

constexpr char FIRST_PRINTABLE = 0x20;
constexpr char LAST_PRINTABLE = 0x7E;
// The logo's capitals may be condensed to this share of the font's own width, below which
// they stop being readable; the intro's own name is condensed to about 0.55, and a name of
// twenty letters to about 0.27.
constexpr double LEAST_CONDENSED = 0.25;

}  // namespace

bool check_intro_name(const std::string& name, std::string& error)
{
    const std::string option = "--name \"" + name + "\"";
    for (size_t byte = 0; byte < name.size(); byte += character_length(name, byte)) {
        if (name[byte] < FIRST_PRINTABLE || name[byte] > LAST_PRINTABLE) {  // a char < 0 too
            error = option + ": " + character_at(name, byte) + ", character " +
                    std::to_string(column_of(name, byte)) +
                    ", is not printable ASCII, which the logo and the window title take";
            return false;
        }
    }
    if (name.find_first_not_of(' ') == std::string::npos) {
        error = option + ": the name is blank";
        return false;
    }
    if (static_cast<int>(name.size()) > INTRO_NAME_LIMIT) {
        error = option + ": the name is longer than " + std::to_string(INTRO_NAME_LIMIT) +
                " characters";
        return false;
    }
    const LogoFit fit = fit_logo(name);
    if (!fit.font_opened) {
        error = std::string("the logo's font ") + LOGO_FONT_FILE + " cannot be opened in " +
                ASSETGEN_FONT_DIR;
        return false;
    }
    if (fit.condensed < LEAST_CONDENSED) {
        error =
            option +
            ": the name is too wide for the logo (its capitals would be squeezed to less than " +
            std::to_string(static_cast<int>(LEAST_CONDENSED * 100)) + " % of their width)";
        return false;
    }
    return true;
}
