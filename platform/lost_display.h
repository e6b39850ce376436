// Ending the clock with one line when its X display goes away.
#pragma once

struct SDL_Window;

namespace tocklet {

// On X11: from now on, a lost connection to the display, or an X error about the window named
// by WatchWindow (destroyed under the clock, so that drawing into it is refused), ends the
// program at once with status 1 and one line on standard error ("tocklet: lost the display:
// ...") instead of Xlib's report of several lines. Any other X error is reported on one line
// and the program goes on. Called before the video subsystem opens the display, so that
// nothing the display does can reach Xlib's own handlers, which end the program for any error.
// Harmless on other back ends: Xlib is then never used.
void EndOnLostDisplay();

// The window whose loss ends the program; nullptr when there is none (the window closed).
// Does nothing unless the window is on X11.
void WatchWindow(SDL_Window* window);

}  // namespace tocklet
