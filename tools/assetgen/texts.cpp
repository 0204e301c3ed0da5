/*
 * Turns lines of text into the strings the intro shows, refusing what its fonts cannot draw with a
 * message that names the place. For the pages, split_pages groups line numbers, lay_out_line
 * centres one line, and make_page_text puts the rows into a fixed grid, repeating pages to fill
 * it. For the scroller, make_scroll_text joins the lines and checks them character by character.
 * The built-in wording comes as a TextFile too, so it can take the same path and meet the same
 * rules as a user's file.
 */
#include "tools/assetgen/texts.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "assets/assets.h"

namespace {

constexpr int PAGE_WIDTH = 800;
// One more than PAGE_LINE_CHARACTER_LIMIT, so even the longest line leaves room for a leading
// space.
constexpr int LINE_CHARACTERS = 48;
constexpr char PAGE_SEPARATOR = '=';
constexpr char PAUSE_MARK = '#';

// These stand where a path would in messages about the built-in texts.
constexpr const char* OWN_PAGES_NAME = "assetgen's own pages";
constexpr const char* OWN_SCROLLER_NAME = "assetgen's own scroll text";

// The heading, a word to the viewers, the greetings, the credits.
constexpr const char* OWN_PAGES =
    "\n"
    "- zelquorin -\n"
    "\n"
    "proudly presents a brand new intro\n"
    "pixels - sines - samples - and love\n"
    "\n"
    "=\n"
    "hello there!\n"
    "lean back and enjoy the colours.\n"
    "the tune is played by our very own\n"
    "replayer and mixer: no files needed.\n"
    "\n"
    "press esc when you have seen enough.\n"
    "=\n"
    "greetings fly out to\n"
    "\n"
    "the pixel pushers - the sine wavers\n"
    "all trackers and chip fiends\n"
    "everyone still coding for fun\n"
    "and of course you (yes you!)\n"
    "=\n"
    "credits\n"
    "\n"
    "graphics: zelquorin art dept.\n"
    "music: zelquorin sound lab\n"
    "code: zelquorin code crew\n"
    "zelquorin 2024 - no rights reserved\n";

constexpr const char* SCROLL_BANNER = "     * zelquorin *  ";  // the pause mark follows it
constexpr const char* SCROLL_MESSAGE =
    "welcome to our little intro - we hope you enjoy the colours and the tune!   "
    "greetings to all who still love pixels and trackers.   "
    "see you at the next party!   and now the text wraps...";

// Shown in messages only; the check itself uses the charset, so a change there has to be repeated
// here by hand.
constexpr const char* PAGE_FONT_WORDS = "a-z, 0-9, space and ! . ? : ( ) / -";
constexpr const char* SCROLL_FONT_WORDS = "a-z, space and * ! - . with # for a pause";

char folded(char c)
{
    // tolower is undefined for negative values, which a plain char above 0x7F can have.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The glyph's advance in the page font, or -1 when the font has none.
int page_advance(char c)
{
    // strchr would find the terminator for '\0', so that character is ruled out first.
    const char* found = c != '\0' ? std::strchr(page_charset, c) : nullptr;
    if (found == nullptr) return -1;
    const auto k = found - page_charset;
    // A glyph spans from its own bound to the next one, so the table needs one entry more than the
    // charset has characters.
    return page_glyph_bounds[k + 1] - page_glyph_bounds[k];
}

bool is_separator(const std::string& line)
{
    // The search also gives npos for an empty line, hence the first test. One '=' is enough, but a
    // space after it makes the line ordinary text.
    return !line.empty() && line.find_first_not_of(PAGE_SEPARATOR) == std::string::npos;
}

// A page as the file's line numbers (from 0) of its lines.
using Page = std::vector<size_t>;

// Keeps line numbers rather than text, so that later messages can still point into the file. Blank
// lines at the end are dropped first; those at the start or inside a page count towards its lines.
bool split_pages(const TextFile& file, std::vector<Page>& pages, std::string& error)
{
    size_t end = file.lines.size();
    while (end > 0 && file.lines[end - 1].find_first_not_of(' ') == std::string::npos) --end;
    // Starts with one empty page, so pages.back() is valid from the first line on.
    pages.assign(1, Page());
    for (size_t line = 0; line < end; ++line) {
        if (is_separator(file.lines[line])) {
            if (line == 0) continue;     // one opening the first page
            if (line + 1 == end) break;  // one closing the last page
            if (static_cast<int>(pages.size()) == PAGE_COUNT) {
                // The place given is the line after the separator, where the extra page would
                // begin; it exists because a separator on the last line has already left the loop.
                error = place_in(file, line + 1, 0) + ": a fifth page; the intro shows at most " +
                        std::to_string(PAGE_COUNT);
                return false;
            }
            pages.emplace_back();
            continue;
        }
        if (static_cast<int>(pages.back().size()) == PAGE_LINE_COUNT) {
            error = place_in(file, line, 0) + ": a seventh line on page " +
                    std::to_string(pages.size()) + "; a page has at most " +
                    std::to_string(PAGE_LINE_COUNT);
            return false;
        }
        pages.back().push_back(line);
    }
    if (end == 0) {
        error = file.path + ": holds no text for the pages";
        return false;
    }
    return true;
}

// The line's text between its outer spaces, centred in whole spaces and filled with spaces to
// LINE_CHARACTERS.
bool lay_out_line(const TextFile& file, size_t line, std::string& row, std::string& error)
{
    const std::string& source = file.lines[line];
    const size_t first = source.find_first_not_of(' ');
    const size_t last = source.find_last_not_of(' ');
    std::string words;
    int width = 0;
    // For a blank line first is npos, the loop is skipped and the row becomes all spaces.
    for (size_t byte = first; first != std::string::npos && byte <= last; ++byte) {
        const char c = folded(source[byte]);
        const int advance = page_advance(c);
        if (advance < 0) {
            error = place_in(file, line, byte) + ": " + character_at(source, byte) +
                    " is not in the page font (" + PAGE_FONT_WORDS + ")";
            return false;
        }
        width += advance;
        words += c;
        // Tested after each character is added, so the message points at the first one that does
        // not fit.
        if (static_cast<int>(words.size()) > PAGE_LINE_CHARACTER_LIMIT ||
            width > PAGE_LINE_WIDTH_LIMIT) {
            error = place_in(file, line, byte) + ": the line is too long from here on (at most " +
                    std::to_string(PAGE_LINE_CHARACTER_LIMIT) + " characters and " +
                    std::to_string(PAGE_LINE_WIDTH_LIMIT) + " pixels)";
            return false;
        }
    }
    const int space = page_advance(' ');
    // Half the free width in spaces, rounded to the nearest. Were a space 16 pixels wide, a line
    // of 400 would want 200 / 16 = 12.5 of them, and (400 + 16) / 32 gives 13.
    int lead = (PAGE_WIDTH - width + space) / (2 * space);
    // Narrow glyphs leave fewer spaces than centring wants.
    const int room = LINE_CHARACTERS - static_cast<int>(words.size());
    // Without this cap the resize below would cut off the end of the words. A line of 40
    // characters can have at most 8 spaces before it.
    if (lead > room) lead = room;
    row = std::string(static_cast<size_t>(lead), ' ') + words;
    row.resize(LINE_CHARACTERS, ' ');
    return true;
}

bool check_scroll_character(const TextFile& file, size_t line, size_t byte, std::string& error)
{
    const char c = folded(file.lines[line][byte]);
    // The pause mark is let through by itself, as it is a command and not a glyph to draw.
    if (c == PAUSE_MARK || (c != '\0' && std::strchr(scroll_charset, c) != nullptr)) return true;
    error = place_in(file, line, byte) + ": " + character_at(file.lines[line], byte) +
            " is not in the scroller font (" + SCROLL_FONT_WORDS + ")";
    return false;
}

}  // namespace

TextFile intro_own_pages()
{
    return text_of(OWN_PAGES_NAME, OWN_PAGES);
}

std::string make_page_text(const TextFile& pages, std::string& error)
{
    std::vector<Page> layout;
    if (!split_pages(pages, layout, error)) return {};
    // Rows start as spaces, so those above and below a short page need no further work.
    std::vector<std::string> rows(static_cast<size_t>(PAGE_COUNT * PAGE_LINE_COUNT),
                                  std::string(LINE_CHARACTERS, ' '));
    for (size_t p = 0; p < layout.size(); ++p) {
        // Three lines get one blank row above and two below; an odd spare row goes below.
        // split_pages keeps a page within PAGE_LINE_COUNT, without which this unsigned subtraction
        // would wrap.
        const size_t above = (PAGE_LINE_COUNT - layout[p].size()) / 2;
        for (size_t i = 0; i < layout[p].size(); ++i) {
            std::string row;
            if (!lay_out_line(pages, layout[p][i], row, error)) return {};
            // Two pages fill the four places as 0, 1, 0, 1; with three, the first is shown again
            // in the last place. There is at least one page, so the step is not zero.
            for (size_t shown = p; shown < PAGE_COUNT; shown += layout.size())
                rows[shown * PAGE_LINE_COUNT + above + i] = row;
        }
    }
    std::string text;
    for (const std::string& row : rows) text += row + '\n';
    return text + '\n';
}

TextFile intro_own_scroller()
{
    std::string text = std::string(SCROLL_BANNER) + PAUSE_MARK + SCROLL_MESSAGE;
    // resize would also cut a longer text, so the wording has to fit SCROLL_TEXT_LENGTH.
    text.resize(SCROLL_TEXT_LENGTH, ' ');  // the run of spaces before the text comes round again
    return text_of(OWN_SCROLLER_NAME, text);
}

std::string make_scroll_text(const TextFile& scroller, std::string& error)
{
    // Empty lines at the end would otherwise each add a joining space; lines holding spaces are
    // kept, as they may be meant as a gap.
    size_t end = scroller.lines.size();
    while (end > 0 && scroller.lines[end - 1].empty()) --end;
    std::string text;
    size_t last_line = 0;
    size_t last_byte = 0;
    for (size_t line = 0; line < end; ++line) {
        if (line > 0) text += ' ';
        const std::string& source = scroller.lines[line];
        for (size_t byte = 0; byte < source.size(); ++byte) {
            if (!check_scroll_character(scroller, line, byte, error)) return {};
            if (static_cast<int>(text.size()) == SCROLL_TEXT_LIMIT) {
                error = place_in(scroller, line, byte) + ": the text is longer than " +
                        std::to_string(SCROLL_TEXT_LIMIT) + " characters";
                return {};
            }
            text += folded(source[byte]);
            // Remembered because an index into the joined text no longer tells the line and byte
            // in the file.
            last_line = line;
            last_byte = byte;
        }
    }
    if (text.empty()) {
        error = scroller.path + ": holds no text for the scroller";
        return {};
    }
    // The empty text has been dealt with above, as back() needs at least one character.
    if (text.back() == PAUSE_MARK) {
        error = place_in(scroller, last_line, last_byte) +
                ": the text cannot end with the pause mark # (put a space after it)";
        return {};
    }
    return text;
}
