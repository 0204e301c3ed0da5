// The intro's tune: the score in text form, samples synthesised here, written as an
// Extended Module file; or any Extended Module file that the intro's loader accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the score from score_folder and returns the module file; empty with a message in
// error when the score cannot be read.
std::vector<uint8_t> make_tune(const std::string& score_folder, std::string& error);

// The module file at path as it is, once the intro's loader has loaded it; false when it does
// not load, with the reason on standard error ("assetgen: PATH: WORDS").
bool read_tune(const std::string& path, std::vector<uint8_t>& module);
