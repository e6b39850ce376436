/*
 * Writes window manager properties straight to the X11 window beneath an SDL window. The icons are
 * first flattened into one array, then class, icon, transient and decoration properties are set or
 * removed in turn. On a window system other than X11 it returns before touching anything.
 */
#include "tocklet/platform/desktop_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tocklet {

std::vector<unsigned long> NetWmIconData(const std::vector<std::shared_ptr<PixelBuffer>>& icons) {
    std::vector<unsigned long> data;
    for (const auto& icon : icons) {
        // A null picture adds nothing, not even a size; a 2 by 1 picture adds four values: 2, 1
        // and two pixels.
        if (!icon) continue;
        data.push_back(static_cast<unsigned long>(icon->width()));
        data.push_back(static_cast<unsigned long>(icon->height()));
        for (int y = 0; y < icon->height(); ++y)
            for (int x = 0; x < icon->width(); ++x)
                data.push_back(icon->GetPixel(x, y));
    }
    return data;
}

void ApplyDesktopIdentity(SDL_Window* window, const DesktopIdentity& identity, bool borderless) {
    SDL_SysWMinfo info;
    // SDL checks this version to know the struct's layout, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Window w = info.info.x11.window;

    if (!identity.wm_class.empty()) {
        XClassHint hint;
        // XClassHint takes non-const pointers, so these are writable copies, which must outlive
        // the XSetClassHint call.
        std::string name = identity.wm_class, cls = identity.wm_class;
        hint.res_name = name.data();
        hint.res_class = cls.data();
        XSetClassHint(display, w, &hint);
    }
    const std::vector<unsigned long> icon = NetWmIconData(identity.icons);
    if (!icon.empty()) {
        // Format 32 properties travel as longs, whatever their width.
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                        static_cast<int>(icon.size()));
    }
    XDeleteProperty(display, w, XA_WM_TRANSIENT_FOR);
    if (borderless) {
        // flags, functions, decorations, input mode, status: decorations given, none wanted.
        const unsigned long hints[5] = {2, 0, 0, 0, 0};
        // False creates the atom when it does not exist yet, so the hint does not depend on a
        // window manager having started.
        const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        XChangeProperty(display, w, motif, motif, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(hints), 5);
    }
    // Xlib queues requests; this sends them now rather than at some later call.
    XFlush(display);
}

}  // namespace tocklet
