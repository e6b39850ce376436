// Kept apart from window.cpp: Xlib's header defines macros (None, Status, Bool) that would
// leak into the rest of the window code.
#include "tocklet/platform/lost_display.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tocklet {
namespace {

// The X id of the watched window, 0 for none. Atomic because Xlib may call the handlers from
// whichever thread made the request (SDL asks Xlib for thread support).
std::atomic<unsigned long> g_window_id{0};
std::atomic<bool> g_reported{false};

[[noreturn]] void End(const char* reason) {
    std::fprintf(stderr, "tocklet: lost the display: %s\n", reason);
    std::fflush(stderr);
    // Not exit(): its handlers would talk to the display that is gone.
    std::_Exit(1);
}

// An error only reports that one request failed; Xlib goes on when the handler returns. A
// request that names our window fails once the window has been destroyed, and every frame
// would fail again, so that ends the clock. Anything else (a property of another client's
// window that went away meanwhile, say) leaves the clock showing the time: it is reported
// once and otherwise ignored.
int OnError(Display* display, XErrorEvent* event) {
    char text[128] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    const unsigned long window = g_window_id.load();
    if (window != 0 && event->resourceid == window) {
        char reason[192];
        std::snprintf(reason, sizeof reason, "it refused a request for the window (%s)", text);
        End(reason);
    }
    if (!g_reported.exchange(true)) {
        std::fprintf(stderr,
                     "tocklet: the X server refused a request (%s, request %d.%d); going on\n",
                     text, event->request_code, event->minor_code);
        std::fflush(stderr);
    }
    return 0;
}

int OnIoError(Display*) {
    End("the connection to the X server was closed");
}

}  // namespace

void EndOnLostDisplay() {
    // Both handlers are process-wide and may be set before any display is open. SDL's X11 driver
    // sets an error handler of its own when it opens the display, which calls the one it
    // replaced (this one), and puts that back when video stops; the handlers it sets around
    // requests that may fail (making the GL context, looking for a window manager) put this
    // one back too. It leaves the I/O error handler alone.
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIoError);
}

void WatchWindow(SDL_Window* window) {
    unsigned long id = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        id = info.info.x11.window;
    g_window_id.store(id);
}

}  // namespace tocklet
