// The intro's tune: the score in text form, samples synthesised here, written as an
// Extended Module file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the score from score_folder and returns the module file; empty with a message in
// error when the score cannot be read.
std::vector<uint8_t> make_tune(const std::string& score_folder, std::string& error);
