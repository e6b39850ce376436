// The SDL host of the window: the window itself, its events, the pointer and the pacing of
// presents. The drawing goes to a back end (platform/window_backend.h) that this host makes at
// open and destroys at close: the OpenGL one (platform/gl_draw2d.h) or the software one
// (platform/soft_draw2d.h), as WindowSettings::renderer says.
#include "tocklet/platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "tocklet/platform/desktop_window.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/gl_draw2d.h"
#include "tocklet/platform/lost_display.h"
#include "tocklet/platform/pacer.h"
#include "tocklet/platform/soft_draw2d.h"
#include "tocklet/platform/ticks.h"

namespace tocklet {

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowBackend> backend;
    Renderer renderer = Renderer::GL;
    int width = 0, height = 0;
    int refresh = 60;
    std::optional<FramePacer> pacer;
    int pacer_rate = 0;
    bool close_requested = false;
    bool exposed = false;
    int32_t mouse_x = 0, mouse_y = 0;
    uint32_t mouse_buttons = 0;  // SDL's button mask
    uint32_t wheel = 0;          // accumulated in unsigned arithmetic so it wraps, not overflows
};

WindowState g_window;
std::string g_title;
DesktopIdentity g_identity;

// The fastest pacing a millisecond counter can space out.
constexpr int MAX_RATE = 1000;

// Keeps what one event says: a close request, an exposure, wheel notches.
void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            g_window.close_requested = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    g_window.close_requested = true;
                    break;
                // The window's pixels may be gone or stale: it must be drawn again.
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (e.window.data1 > 0 && e.window.data2 > 0 &&
                        (e.window.data1 != g_window.width || e.window.data2 != g_window.height)) {
                        g_window.width = e.window.data1;
                        g_window.height = e.window.data2;
                        g_window.backend->Resize(g_window.width, g_window.height);
                    }
                    g_window.exposed = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    g_window.exposed = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEWHEEL: {
            // Negated in unsigned arithmetic, where even the most negative count is defined.
            uint32_t notches = static_cast<uint32_t>(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = 0u - notches;
            g_window.wheel += notches;
            break;
        }
        default:
            break;
    }
}

// Drains SDL's event queue, then reads the pointer's position and held buttons as they stand
// after all pending events.
void ProcessEvents() {
    if (!g_window.window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
    int x = 0, y = 0;
    g_window.mouse_buttons = SDL_GetMouseState(&x, &y);
    g_window.mouse_x = x;
    g_window.mouse_y = y;
}

// Starts SDL's video on a driver that shows a window to someone, or throws WindowError naming
// why none could be had. Left to itself SDL falls back to its offscreen driver when no display
// is reachable, and the clock would then run unseen for ever; so unless SDL_VIDEODRIVER names a
// driver (as the display tests do), only the desktop drivers are tried.
void StartVideo() {
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (requested && *requested) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw WindowError("cannot open the window: " + reason);
    }
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    std::string reasons;
    for (const char* driver : {"x11", "wayland"}) {
        // Without WAYLAND_DISPLAY a Wayland attempt only adds the client library's own noise.
        if (std::strcmp(driver, "wayland") == 0 && !(wayland && *wayland)) continue;
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        const std::string reason = started ? "" : SDL_GetError();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (started) return;
        SDL_Quit();
        if (!reasons.empty()) reasons += "; ";
        reasons += reason;
    }
    std::string what;
    if (display && *display) {
        what = std::string("the display \"") + display + "\" cannot be reached";
    } else if (wayland && *wayland) {
        what = std::string("the display \"") + wayland + "\" cannot be reached";
    } else {
        what = "no display is available (DISPLAY is not set)";
    }
    throw WindowError("cannot open the window: " + what + " (SDL: " + reasons + ")");
}

}  // namespace

void SetAppIdentity(const std::string& wm_class, std::vector<std::shared_ptr<PixelBuffer>> icons) {
    g_identity = {wm_class, std::move(icons)};
}

void SetAppTitle(const std::string& title) {
    g_title = title;
    if (g_window.window) SDL_SetWindowTitle(g_window.window, g_title.c_str());
}

namespace {

void Open(int width, int height, int depth, int refresh, const WindowSettings& settings) {
    CloseWindow();
    // A clock on screen is no reason to keep the screensaver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Before the display is opened: from then on a server that goes away, or a window destroyed
    // under us, must end the clock with one line, never with Xlib's report.
    EndOnLostDisplay();
    Renderer renderer = settings.renderer;
    if (renderer == Renderer::AUTO) {
        // Asked before SDL opens the display here: the child opens its own.
        const std::string gl = ProbeGLRenderer();
        renderer = gl.empty() || IsSoftwareRenderer(gl) ? Renderer::SOFTWARE : Renderer::GL;
    }
    const bool soft = renderer == Renderer::SOFTWARE;
    StartVideo();
    Uint32 window_flags =
        soft ? SoftwareDraw2DBackend::PrepareWindow() : GLDraw2DBackend::PrepareWindow();
    if (depth != 0) window_flags |= SDL_WINDOW_FULLSCREEN;
    if (settings.resizable) window_flags |= SDL_WINDOW_RESIZABLE;
    if (settings.on_top) window_flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (settings.borderless) window_flags |= SDL_WINDOW_BORDERLESS;
    // Shown once the desktop's properties are on it, so the window manager reads them at map.
    window_flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow(g_title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, width, height, window_flags);
    if (!window) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw WindowError("cannot open the window: " + reason);
    }
    WatchWindow(window);
    ApplyDesktopIdentity(window, g_identity, settings.borderless);
    if (settings.resizable) {
        SDL_SetWindowMinimumSize(window, std::max(settings.min_width, 1),
                                 std::max(settings.min_height, 1));
    }
    std::unique_ptr<WindowBackend> backend;
    try {
        if (soft) {
            backend = std::make_unique<SoftwareDraw2DBackend>(window, width, height);
        } else {
            backend = std::make_unique<GLDraw2DBackend>(window, width, height);
        }
    } catch (...) {
        WatchWindow(nullptr);
        SDL_DestroyWindow(window);
        SDL_Quit();
        throw;
    }
    SDL_ShowWindow(window);
    g_window.window = window;
    g_window.backend = std::move(backend);
    g_window.renderer = renderer;
    g_window.width = width;
    g_window.height = height;
    g_window.refresh = refresh < 1 ? 60 : std::min(refresh, MAX_RATE);
    g_window.pacer.emplace(GetTicks(), g_window.refresh);
    g_window.pacer_rate = g_window.refresh;
    g_window.close_requested = false;
    g_window.exposed = false;
    g_window.mouse_x = g_window.mouse_y = 0;
    g_window.mouse_buttons = 0;
    g_window.wheel = 0;
    SetDraw2DBackend(g_window.backend.get());
}

}  // namespace

void OpenWindow(int width, int height, int depth, int refresh, int /*flags*/) {
    Open(width, height, depth, refresh, WindowSettings{});
}

void OpenWindow(int width, int height, int refresh, const WindowSettings& settings) {
    Open(width, height, 0, refresh, settings);
}

Renderer WindowRenderer() {
    return g_window.window ? g_window.renderer : Renderer::GL;
}

int WindowWidth() {
    return g_window.window ? g_window.width : 0;
}
int WindowHeight() {
    return g_window.window ? g_window.height : 0;
}

void CloseWindow() {
    if (!g_window.window) return;
    if (CurrentDraw2DBackend() == g_window.backend.get()) SetDraw2DBackend(nullptr);
    // The back end's textures and context go before the window they belong to.
    g_window.backend.reset();
    WatchWindow(nullptr);
    SDL_DestroyWindow(g_window.window);
    g_window.window = nullptr;
    g_window.pacer.reset();
    SDL_Quit();
}

bool WindowIsOpen() {
    return g_window.window != nullptr;
}

void WaitForFrameSlot(int sync) {
    if (!g_window.window || sync == 0) return;
    const int rate = sync < 0 ? g_window.refresh : std::min(sync, MAX_RATE);
    if (rate != g_window.pacer_rate) {
        g_window.pacer.emplace(GetTicks(), rate);
        g_window.pacer_rate = rate;
    }
    SleepMs(g_window.pacer->Advance(GetTicks()));
}

void PresentFrame(int sync) {
    if (!g_window.window) return;
    WaitForFrameSlot(sync);
    g_window.backend->Present();
}

bool WaitForEvent(int timeout_ms) {
    if (!g_window.window) return false;
    SDL_Event e;
    // SDL sleeps in the display connection's poll, so an idle wait costs no wake-ups.
    const bool came =
        timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) == 1 : SDL_PollEvent(&e) == 1;
    // After a time-out nothing is pending: SDL read the connection before it slept, and each
    // reading is a round of system calls.
    if (!came) return false;
    HandleEvent(e);
    ProcessEvents();
    return true;
}

bool WindowExposed() {
    if (!g_window.window) return false;
    const bool exposed = g_window.exposed;
    g_window.exposed = false;
    return exposed;
}

bool CloseRequested() {
    ProcessEvents();
    const bool requested = g_window.close_requested;
    g_window.close_requested = false;
    return requested;
}

void PollInput() {
    ProcessEvents();
}

int32_t MouseX() {
    return g_window.mouse_x;
}
int32_t MouseY() {
    return g_window.mouse_y;
}

int MouseButton(int button) {
    // SDL numbers the right button 3 and the middle one 2.
    int sdl_button = 0;
    switch (button) {
        case 1:
            sdl_button = SDL_BUTTON_LEFT;
            break;
        case 2:
            sdl_button = SDL_BUTTON_RIGHT;
            break;
        case 3:
            sdl_button = SDL_BUTTON_MIDDLE;
            break;
        default:
            return 0;
    }
    return (g_window.mouse_buttons & SDL_BUTTON(sdl_button)) != 0 ? 1 : 0;
}

int32_t MouseWheel() {
    return static_cast<int32_t>(g_window.wheel);
}

std::shared_ptr<PixelBuffer> ReadFrame() {
    if (!g_window.window) throw WindowError("no window is open");
    return g_window.backend->ReadFrame();
}

}  // namespace tocklet
