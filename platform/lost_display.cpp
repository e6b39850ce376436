// Kept apart from window.cpp: Xlib's header defines macros (None, Status, Bool) that would
// leak into the rest of the window code.
#include "tocklet/platform/lost_display.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tocklet {
namespace {

[[noreturn]] void End(const char* reason) {
    std::fprintf(stderr, "tocklet: lost the display: %s\n", reason);
    std::fflush(stderr);
    // Not exit(): its handlers would talk to the display that is gone.
    std::_Exit(1);
}

int OnError(Display* display, XErrorEvent* event) {
    char text[128] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    char reason[192];
    std::snprintf(reason, sizeof reason, "it refused a request for the window (%s)", text);
    End(reason);
}

int OnIoError(Display*) {
    End("the connection to the X server was closed");
}

}  // namespace

void EndOnLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIoError);
}

}  // namespace tocklet
