// The window part of the platform: one SDL2 window, the 2D back end that draws into it (OpenGL,
// platform/gl_draw2d.h, or software, platform/soft_draw2d.h), frame presenting with pacing, the
// close request and the polled pointer.
//
// There is at most one window. While it is open, its back end is installed with
// SetDraw2DBackend (platform/draw2d.h), so ClearFrame, DrawLine and DrawImageFrame draw into it
// with the drawing colour, origin and scale kept there. Coordinates are window pixels with
// (0, 0) at the top-left corner and y growing downward. Input is processed on the calling thread
// whenever the close request or the pointer is queried. Times come from GetTicks
// (platform/ticks.h).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {

// Raised when the window cannot be opened; what() names the reason the system gave.
class WindowError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Sets the application title: the caption of the open window, if any, and of later windows.
// Empty at start.
void SetAppTitle(const std::string& title);

// Opens the window, width by height pixels, and installs its 2D back end. depth 0 asks for a
// window on the desktop, anything else for full screen. refresh is the number of presents per
// second that PresentFrame(-1) paces to (below 1: 60; above 1000: 1000). flags is reserved and
// ignored. A window that is already open is closed first. The pacing starts at the tick time
// of the opening. Throws WindowError, with the system's reason, when no display, window or
// OpenGL context can be had; nothing is left open then.
void OpenWindow(int width, int height, int depth, int refresh, int flags);

// Sets the class and icons of later windows (platform/desktop_window.h); none at start.
void SetAppIdentity(const std::string& wm_class, std::vector<std::shared_ptr<PixelBuffer>> icons);

// How a desktop window behaves beyond its size: whether the user may resize it (never below
// min_width by min_height), keep it above other windows, or have it drawn without the window
// manager's frame.
// Which back end draws into the window: OpenGL, the software one of platform/soft_draw2d.h, or
// the software one when OpenGL's own renderer is a software rasteriser (found out in a child
// process, so that this one never loads the driver) and OpenGL otherwise.
enum class Renderer { GL, SOFTWARE, AUTO };

struct WindowSettings {
    Renderer renderer = Renderer::GL;
    bool resizable = false;
    int min_width = 1, min_height = 1;
    bool on_top = false;
    bool borderless = false;
};

// OpenWindow(width, height, 0, refresh, 0) for a window on the desktop with `settings`.
void OpenWindow(int width, int height, int refresh, const WindowSettings& settings);

// The size of the open window's drawing area in pixels, following the user's resizes as the
// events processed so far report them; (0, 0) when no window is open.
int WindowWidth();
int WindowHeight();

// The back end drawing into the open window: Renderer::GL or Renderer::SOFTWARE (never AUTO);
// GL when no window is open.
Renderer WindowRenderer();

// Closes the window and removes its back end; does nothing when none is open.
void CloseWindow();

// True while a window is open.
bool WindowIsOpen();

// Shows the frame drawn since the last present. sync -1 waits for the next frame slot of the
// refresh rate given at open (sleeping while ahead, catching up without sleeping when late);
// 0 shows at once; a positive sync paces to that many frames per second instead (at most
// 1000). The driver's own vertical synchronisation is turned off at open. Does nothing when no
// window is open.
void PresentFrame(int sync = -1);

// Waits for the frame slot that PresentFrame(sync) would wait for, without showing anything: a
// loop that skips a present keeps its pace. Does nothing when no window is open.
void WaitForFrameSlot(int sync = -1);

// Sleeps until an event reaches the window or timeout_ms milliseconds have passed; when one
// came, processes it and the pending events as PollInput does and returns true. A timeout of 0 or
// less only processes what is pending. Returns false at once when no window is open.
bool WaitForEvent(int timeout_ms);

// True once after events processed so far (by PollInput, CloseRequested or WaitForEvent) said
// that the system showed, uncovered, resized or restored the window, so that what it shows must
// be drawn again; then false until that happens again. False when no window is open.
bool WindowExposed();

// Processes the pending input events; true once after the user asked to close the window, then
// false until asked again. False when no window is open.
bool CloseRequested();

// Processes the pending input events, so that the pointer queries below describe the pointer as
// it stands now. A button that went down and up again since the last processing is not seen as
// held. Does nothing when no window is open.
void PollInput();

// The pointer as of the last PollInput or CloseRequested: position in window pixels (not moved
// by the drawing origin), 0 until the pointer has been seen over the window.
int32_t MouseX();
int32_t MouseY();
// 1 while button 1 (left), 2 (right) or 3 (middle) is held, else 0; 0 for other numbers.
int MouseButton(int button);
// Accumulated wheel notches since the window opened, growing when the wheel turns away from
// the user.
int32_t MouseWheel();

// The frame drawn so far (before it is presented), as a new RGBA 32 buffer of the window's
// size, top row first. Throws WindowError when no window is open.
std::shared_ptr<PixelBuffer> ReadFrame();

}  // namespace tocklet
