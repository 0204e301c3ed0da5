/*
 * Builds an XmSong's name, timing, order list and patterns from a folder of text files. read_score
 * takes song.txt first, keyword by keyword, then the pattern files in index order until one does
 * not open, and last checks the order list against the patterns found. A pattern row is split at
 * '|', and parse_cell turns each column after the row number into a cell of one flat list. A
 * failure returns false up the chain with error set where the place is known; the song may then be
 * half filled, so use it only after true.
 */
#include "tools/assetgen/score_reader.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr int MAX_PATTERNS = 256;
constexpr int MAX_ROWS = 256;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// On false, value holds whatever was read before the bad digit, or its old content for an empty
// text, so callers use it only after true.
bool parse_hex(const std::string& text, int& value)
{
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        int digit = hex_digit(c);
        if (digit < 0) return false;
        // "1f" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + digit;
    }
    return true;
}

bool parse_note(const std::string& text, uint8_t& note)
{
    if (text == "---") {
        note = 0;
        return true;
    }
    if (text == "===") {
        note = XM_KEY_OFF;
        return true;
    }
    static constexpr char NAMES[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    // The length test comes first because it guards the index 2. Octaves stop at 7, which keeps
    // the highest note at 96.
    if (text.size() != 3 || text[2] < '0' || text[2] > '7') return false;
    for (int semitone = 0; semitone < 12; ++semitone) {
        // NAMES holds two characters a semitone, so semitone 1 is compared with "C#" at indexes 2
        // and 3.
        if (text[0] == NAMES[2 * ptrdiff_t{semitone}] &&
            text[1] == NAMES[2 * ptrdiff_t{semitone} + 1]) {
            // The + 1 keeps 0 free for "no note": C-0 is 1, C-4 is 4 * 12 + 0 + 1 = 49 and B-7 is
            // 7 * 12 + 11 + 1 = 96.
            note = static_cast<uint8_t>((text[2] - '0') * 12 + semitone + 1);
            return true;
        }
    }
    return false;
}

// Fields written as dots are left untouched, so the caller has to pass a zeroed cell.
bool parse_cell(const std::string& text, NoteCell& cell)
{
    std::istringstream fields(text);
    std::string note, instrument, volume, effect, extra;
    // Exactly four fields: reading a fifth must fail, or the cell is refused.
    if (!(fields >> note >> instrument >> volume >> effect) || (fields >> extra)) return false;
    if (!parse_note(note, cell.note)) return false;
    int value = 0;
    if (instrument != "..") {
        // 00 is refused because a 0 in the cell already stands for no instrument; that leaves 01
        // to FF.
        if (instrument.size() != 2 || !parse_hex(instrument, value) || value == 0) return false;
        cell.instrument = static_cast<uint8_t>(value);
    }
    if (volume != "..") {
        if (volume.size() != 2 || !parse_hex(volume, value) || value > 0x40) return false;
        // Volume 00 is stored as 0x10 and 40 as 0x50, so silence stays distinct from an empty
        // column, which is 0.
        cell.volume = static_cast<uint8_t>(0x10 + value);  // the column's set-volume range
    }
    if (effect != "...") {
        int type = 0;
        // The size is tested before effect[0] and substr(1) are used. "EC3" gives type 14 and
        // parameter 0xC3.
        if (effect.size() != 3 || (type = hex_digit(effect[0])) < 0 ||
            !parse_hex(effect.substr(1), value))
            return false;
        cell.effect = static_cast<uint8_t>(type);
        cell.param = static_cast<uint8_t>(value);
    }
    return true;
}

// A line whose first non-blank character is '#' is a comment ('#' inside a line is a sharp).
std::string strip_comment(const std::string& line)
{
    // Leading blanks stay in the result. A line of just '\r' passes the test below, but last is
    // then npos and last + 1 wraps to 0, so it comes out empty too.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') return std::string();
    size_t last = line.find_last_not_of(" \t\r");
    return line.substr(0, last + 1);
}

std::string where(const std::string& path, int line)
{
    return path + ":" + std::to_string(line) + ": ";
}

// Appends to pattern.cells and counts in pattern.rows, which must be 0 on entry since it is also
// the row number expected next.
bool read_pattern(const std::string& path, int channel_count, XmPattern& pattern,
                  std::string& error)
{
    std::ifstream in(path);
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        line = strip_comment(line);
        if (line.empty()) continue;
        std::vector<std::string> columns;
        // getline yields no column after a final '|', so a row may be closed with one.
        std::istringstream split(line);
        std::string column;
        while (std::getline(split, column, '|')) columns.push_back(column);
        int row = -1;
        std::istringstream row_text(columns.empty() ? std::string() : columns[0]);
        std::string row_token;
        row_text >> row_token;
        // Four channels need five columns, the first being the row number. Rows must run from 0
        // without gaps or repeats, which catches a lost or doubled line; the last one allowed is
        // ff.
        if (static_cast<int>(columns.size()) != channel_count + 1 || !parse_hex(row_token, row) ||
            row != pattern.rows || row >= MAX_ROWS) {
            error = where(path, line_number) + "expected row " + std::to_string(pattern.rows) +
                    " with " + std::to_string(channel_count) + " cells";
            return false;
        }
        for (int channel = 0; channel < channel_count; ++channel) {
            NoteCell cell{};
            if (!parse_cell(columns[channel + 1], cell)) {
                error = where(path, line_number) + "cannot read cell of channel " +
                        std::to_string(channel + 1);
                return false;
            }
            // Cells lie row by row: channel c of row r is at r * channel_count + c.
            pattern.cells.push_back(cell);
        }
        ++pattern.rows;
    }
    if (pattern.rows == 0) {
        error = path + ": no rows";
        return false;
    }
    return true;
}

bool read_song_file(const std::string& path, XmSong& song, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        line = strip_comment(line);
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        bool ok = true;
        if (key == "name") {
            // Takes the rest of the line, so the name may contain spaces.
            std::getline(fields >> std::ws, song.name);
        } else if (key == "speed") {
            ok = static_cast<bool>(fields >> song.speed);
        } else if (key == "bpm") {
            ok = static_cast<bool>(fields >> song.bpm);
        } else if (key == "restart") {
            ok = static_cast<bool>(fields >> song.restart_position);
        } else if (key == "order") {
            std::string entry;
            // Entries are hex, like the numbers in the pattern file names. Several order lines add
            // up to one list. The limit of 256 makes each accepted entry fit a byte.
            while (ok && fields >> entry) {
                int pattern = 0;
                ok = parse_hex(entry, pattern) && pattern < MAX_PATTERNS;
                song.orders.push_back(static_cast<uint8_t>(pattern));
            }
        } else {
            ok = false;
        }
        if (!ok) {
            error = where(path, line_number) + "cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace

bool read_score(const std::string& folder, int channel_count, XmSong& song, std::string& error)
{
    song.channels = static_cast<uint16_t>(channel_count);
    song.orders.clear();  // song.txt gives the whole list
    if (!read_song_file(folder + "/song.txt", song, error)) return false;
    for (int index = 0; index < MAX_PATTERNS; ++index) {
        char name[32];
        // The index is in lower-case hex: pattern 10 is pattern_0a.txt.
        std::snprintf(name, sizeof name, "/pattern_%02x.txt", index);
        std::string path = folder + name;
        // The first index without a file ends the list; with 00, 01 and 03 present, 03 is not
        // read.
        if (!std::ifstream(path)) break;
        XmPattern pattern;
        pattern.rows = 0;  // counted as the rows are read
        if (!read_pattern(path, channel_count, pattern, error)) return false;
        song.patterns.push_back(pattern);
    }
    // Can be checked only now that the patterns are counted: with three of them, entries 0 to 2
    // pass.
    for (uint8_t entry : song.orders) {
        if (entry >= song.patterns.size()) {
            error = folder + "/song.txt: the order list names pattern " + std::to_string(entry) +
                    ", which has no file";
            return false;
        }
    }
    if (song.orders.empty() || song.restart_position >= song.orders.size()) {
        error =
            folder + "/song.txt: the order list is empty or the restart position lies beyond it";
        return false;
    }
    return true;
}
