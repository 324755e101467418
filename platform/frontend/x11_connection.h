// When the X server goes away in the middle of a run, Xlib's default is one line and exit(1):
// every recording is lost and its temporary file left behind. Watched, the lost connection
// ends the run the way a hang-up does (SIGHUP): at its next poll point, outputs finished,
// exit code 129, after one line that says what happened.
#pragma once

#include <X11/Xlib.h>

namespace pc::frontend {

// For the connection SDL opened for the window; Xlib's calls on it return without effect once
// it is lost.
void WatchDisplayConnection(Display* display);
// Whether a watched connection, or any other of the process's, was lost: closing SDL's
// connections then would take Xlib's exit on one that is not watched.
bool DisplayConnectionLost();

}  // namespace pc::frontend
