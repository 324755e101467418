// The graphics library the BGI programs draw through: the routines they call, in the 16-colour
// planar VGA modes. It is a library on the program side, not a device: it sets the mode through
// the BIOS and draws through the ports and the video window at A000 like any program, so
// scan-out, pages and screenshots work as for every other program. The modes come from the
// driver file InitGraph loads (driver_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bgi {

// Drivers and modes.
constexpr int16_t Detect = 0;
constexpr int16_t VGA = 9;
constexpr int16_t VGALo = 0, VGAMed = 1, VGAHi = 2;

// GraphResult codes.
constexpr int16_t grOk = 0;
constexpr int16_t grNoInitGraph = -1;
constexpr int16_t grNotDetected = -2;
constexpr int16_t grFileNotFound = -3;
constexpr int16_t grInvalidDriver = -4;
constexpr int16_t grError = -11;
constexpr int16_t grInvalidMode = -10;

// The driver file for VGA in the driver directory.
constexpr const char* kVgaDriverFile = "EGAVGA.BGI";

// Detect (driver 0) picks the VGA and its highest mode. On failure GraphDriver holds the error
// code, GraphResult returns it, and one line on standard error names the directory searched.
// PathToDriver empty: the working directory.
void InitGraph(int16_t& GraphDriver, int16_t& GraphMode, const std::string& PathToDriver);
// The result of the last operation that reports one; reading it resets it to grOk.
int16_t GraphResult();
int16_t GetMaxX();
int16_t GetMaxY();
void SetColor(uint16_t colour);
uint16_t GetColor();
// Both end points drawn; what lies outside the screen is left out.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void PutPixel(int16_t x, int16_t y, uint16_t colour);
// The 8x8 ROM font, top left corner at (x, y), in the current colour; background untouched.
void OutTextXY(int16_t x, int16_t y, std::string_view text);
// Clears the active page only.
void ClearDevice();
void SetActivePage(uint16_t page);
void SetVisualPage(uint16_t page);
// Back to the video mode that was set before InitGraph (text mode).
void CloseGraph();

}  // namespace bgi
