// The four text pages and the scroll text, laid out as the intro needs them: the intro's own
// wording, or the user's files.
#pragma once

#include <string>

#include "assets/assets.h"
#include "tools/assetgen/text_file.h"

constexpr int PAGE_COUNT = 4;
constexpr int PAGE_LINE_COUNT = 6;             // lines a page
constexpr int PAGE_LINE_CHARACTER_LIMIT = 47;  // a leading space keeps the text in the fade
constexpr int PAGE_LINE_WIDTH_LIMIT = 774;     // pixels of glyph advances, x 16..789

// The pages file: up to four pages separated by lines of '=' signs, up to six lines each.
// Every line is centred in whole spaces; a page of fewer lines is centred on the page, and
// fewer than four pages are shown again in turn. Capitals are taken as the small letters
// (the glyphs have capital shapes).
TextFile intro_own_pages();
// The 24 lines of 48 characters and the closing newline; empty, with "PLACE: WORDS" in
// error, when the file breaks a rule.
std::string make_page_text(const TextFile& pages, std::string& error);

// The scroller file: its lines joined by spaces into one text, capitals as small letters,
// '#' a pause of 200 frames.
TextFile intro_own_scroller();
// The scroll text; empty, with "PLACE: WORDS" in error, when the file breaks a rule. The
// intro's own text ends in a run of spaces, to SCROLL_TEXT_LENGTH.
std::string make_scroll_text(const TextFile& scroller, std::string& error);
