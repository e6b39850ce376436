// What a desktop needs to know of the clock's window beyond its title: the class that ties it to
// its menu entry, its icon, and how it wants to be framed. Set on X11 while the window is still
// unmapped, so that the window manager reads them when it first sees the window; other window
// systems are left alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tocklet/platform/pixel_buffer.h"

struct SDL_Window;

namespace tocklet {

struct DesktopIdentity {
    // WM_CLASS: both its instance and its class name (a desktop entry's StartupWMClass); empty
    // keeps SDL's.
    std::string wm_class;
    // _NET_WM_ICON: every picture, each at its own size; none keeps the window without one.
    std::vector<std::shared_ptr<PixelBuffer>> icons;
};

// Sets the identity on the X11 window under `window`, takes away the WM_TRANSIENT_FOR that SDL
// may set (the clock is nobody's dialog), and, for a borderless window, asks for no decorations
// with Motif's hints (SDL only does so when a window manager already made that atom).
void ApplyDesktopIdentity(SDL_Window* window, const DesktopIdentity& identity, bool borderless);

// The _NET_WM_ICON values for `icons`: for each, its width, its height and then its pixels as
// ARGB, top row first.
std::vector<unsigned long> NetWmIconData(const std::vector<std::shared_ptr<PixelBuffer>>& icons);

}  // namespace tocklet
