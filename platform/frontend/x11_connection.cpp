#include "platform/frontend/x11_connection.h"

#include <errno.h>

#include <csignal>
#include <cstdio>

namespace pc::frontend {
namespace {

bool g_lost = false;

int OnConnectionLost(Display*) {
  if (!g_lost) std::fprintf(stderr, "%s: the connection to the X server was lost: ending the run\n", program_invocation_short_name);
  g_lost = true;
  std::raise(SIGHUP);
  return 0;
}

// Returning, instead of exiting, keeps the process: the run ends at its next poll point.
void StayAfterLoss(Display*, void*) {}

}  // namespace

bool DisplayConnectionLost() { return g_lost; }

void WatchDisplayConnection(Display* display) {
  XSetIOErrorHandler(OnConnectionLost);
  XSetIOErrorExitHandler(display, StayAfterLoss, nullptr);
}

}  // namespace pc::frontend
