#include "tools/assetgen/texts.h"

#include <cstring>

#include "assets/assets.h"

namespace {

constexpr int PAGE_LINES = 24;
constexpr int LINE_CHARACTERS = 48;
constexpr int PAGE_WIDTH = 800;
constexpr int INK_LEFT = 80;    // the text's cells stay within x 80..703
constexpr int INK_RIGHT = 704;
constexpr int MIN_LINE_ADVANCE = 704;

// Six lines a page: the heading, a word to the viewers, the greetings, the credits.
constexpr const char* PAGE_LINES_TEXT[PAGE_LINES] = {
    "",
    "- zelquorin -",
    "",
    "proudly presents a brand new intro",
    "pixels - sines - samples - and love",
    "",

    "hello there!",
    "lean back and enjoy the colours.",
    "the tune is played by our very own",
    "replayer and mixer: no files needed.",
    "",
    "press esc when you have seen enough.",

    "greetings fly out to",
    "",
    "the pixel pushers - the sine wavers",
    "all trackers and chip fiends",
    "everyone still coding for fun",
    "and of course you (yes you!)",

    "credits",
    "",
    "graphics: zelquorin art dept.",
    "music: zelquorin sound lab",
    "code: zelquorin code crew",
    "zelquorin 2024 - no rights reserved",
};

constexpr const char* SCROLL_BANNER = "     * zelquorin *  ";  // the pause mark follows it
constexpr const char* SCROLL_MESSAGE =
    "welcome to our little intro - we hope you enjoy the colours and the tune!   "
    "greetings to all who still love pixels and trackers.   "
    "see you at the next party!   and now the text wraps...";

int advance_of(char c)
{
    const char* found = std::strchr(page_charset, c);
    if (!found || c == '\0') return -1;
    int k = static_cast<int>(found - page_charset);
    return page_glyph_bounds[k + 1] - page_glyph_bounds[k];
}

}  // namespace

std::string make_page_text(std::string& error)
{
    std::string text;
    for (int line = 0; line < PAGE_LINES; ++line) {
        const char* words = PAGE_LINES_TEXT[line];
        int width = 0;
        for (const char* c = words; *c; ++c) {
            int advance = advance_of(*c);
            if (advance < 0) {
                error = std::string("page line \"") + words + "\" uses a character outside the page font";
                return {};
            }
            width += advance;
        }
        // Centre on the screen in whole spaces, then fill the line with spaces.
        int space = advance_of(' ');
        int lead = (PAGE_WIDTH - width + space) / (2 * space);
        if (*words && lead * space < INK_LEFT) lead = INK_LEFT / space;
        std::string row(static_cast<size_t>(lead), ' ');
        row += words;
        if (*words && lead * space + width > INK_RIGHT) {
            error = std::string("page line \"") + words + "\" is too wide";
            return {};
        }
        int line_width = width + (LINE_CHARACTERS - static_cast<int>(row.size())) * space + lead * space;
        if (static_cast<int>(row.size()) > LINE_CHARACTERS || line_width < MIN_LINE_ADVANCE) {
            error = std::string("page line \"") + words + "\" has too many narrow characters";
            return {};
        }
        row.resize(LINE_CHARACTERS, ' ');
        text += row + '\n';
    }
    text += '\n';
    return text;
}

std::string make_scroll_text(std::string& error)
{
    std::string text = std::string(SCROLL_BANNER) + "#" + SCROLL_MESSAGE;
    for (char c : text) {
        if (c != '#' && (c == '\0' || !std::strchr(scroll_charset, c))) {
            error = std::string("the scroll text uses '") + c + "', which the scroller font lacks";
            return {};
        }
    }
    if (text.size() >= static_cast<size_t>(SCROLL_TEXT_LENGTH)) {
        error = "the scroll text is too long";
        return {};
    }
    text.resize(SCROLL_TEXT_LENGTH, ' ');  // the run of spaces before the text comes round again
    return text;
}
