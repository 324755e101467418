// Screenshots and golden frames as 8-bit indexed PNGs: a pixel's index is its colour number and the
// palette is the DAC, each 6-bit component widened by Expand6.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace pc::frontend {

// Writes FRAME as an 8-bit PNG of colour type palette with all 256 palette entries. The data go to
// PATH.tmp-XXXXXX first and are renamed onto PATH, so a failure never leaves half a file behind.
bool WritePng(const std::string& path, const pc::Frame& frame, std::string* error);
// An 8-bit RGB PNG of width x height pixels, r, g, b each, row after row (the inspector's
// panel, which shows more than 256 colours); written the same way.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 std::string* error);

// Reads an 8-bit indexed PNG back: pixels are palette indices, palette components are narrowed to
// 6 bits by the inverse of Expand6 (exact for every value Expand6 produces). Entries beyond the
// file's palette are black. Any other kind of PNG is an error.
bool ReadIndexedPng(const std::string& path, pc::Frame* frame, std::string* error);

}  // namespace pc::frontend
