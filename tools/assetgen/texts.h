// The wording of the four text pages and of the scroll text, laid out as the intro needs it.
#pragma once

#include <string>

// 24 lines of 48 characters, each centred by leading spaces, and the closing newline.
// Empty when a line breaks the layout rules (the message says which).
std::string make_page_text(std::string& error);
// The banner, the pause mark and the sentences, padded with spaces to SCROLL_TEXT_LENGTH.
std::string make_scroll_text(std::string& error);
