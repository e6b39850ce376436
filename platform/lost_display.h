// Ending the clock with one line when its X display goes away.
#pragma once

namespace tocklet {

// On the X11 back end: from now on, a lost connection to the display, or an X error (the
// window destroyed under the clock, so that drawing into it is refused), ends the program at
// once with status 1 and one line on standard error ("tocklet: lost the display: ...") instead of
// Xlib's report of several lines. Xlib's own handlers end the program too; only the report
// changes. Does nothing elsewhere.
void EndOnLostDisplay();

}  // namespace tocklet
