// Mouse: detection, range, position and buttons, each one or two calls of the INT 33h driver.
// Positions are in the driver's own units; nothing is kept here, nothing is checked.
#pragma once

#include <cstdint>

namespace mouse {

// Function 0 (hardware reset): true when the driver is installed.
bool MouseReset();
// Function 0x21 (software reset); a driver that does not know it gets function 0 and then
// function 2 (hide the cursor), and the answer of function 0 decides.
bool MouseSoftReset();
// Function 3: position and the left and right buttons (the middle one is not reported).
void MouseState(int16_t& x, int16_t& y, bool& left, bool& right);
// Function 4.
void MouseMoveTo(int16_t x, int16_t y);
// Functions 7 (x limits) and 8 (y limits); the callers give the corners, not the axes.
void MouseSetRange(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);

}  // namespace mouse
