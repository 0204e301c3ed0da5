// The intro's name: the logo's capitals, the window's title (with "!") and the question's
// text.
#pragma once

#include <string>

constexpr const char* OWN_INTRO_NAME = "Zelquorin";

// True when the name can be all three: printable ASCII (the title and the question pass
// through every platform's text calls), at most INTRO_NAME_LIMIT characters, not blank, and
// narrow enough for the logo; otherwise false with "--name ...: WORDS" in error.
bool check_intro_name(const std::string& name, std::string& error);
