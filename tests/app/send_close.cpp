// Asks an X window to close the way a window manager does: a WM_DELETE_WINDOW client message.
// (xdotool's windowclose destroys the window instead, which no program sees as a request.)
//
// With --drag-from-gone-window it sends instead the message that starts a drag and drop
// (XdndEnter) from a window that no longer exists, as a source that crashed mid-drag would: the
// receiver's request for that window's list of data types then fails with BadWindow, an X error
// about a window that is not its own.
//
// Usage: send_close [--drag-from-gone-window] <window id>
//        (decimal or 0x hex; the display comes from DISPLAY)
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool drag = argc == 3 && std::strcmp(argv[1], "--drag-from-gone-window") == 0;
    if (argc != 2 && !drag) {
        std::fprintf(stderr, "usage: send_close [--drag-from-gone-window] <window id>\n");
        return 2;
    }
    const char* id_text = argv[argc - 1];
    char* end = nullptr;
    const unsigned long id = std::strtoul(id_text, &end, 0);
    if (end == id_text || *end != '\0' || id == 0) {
        std::fprintf(stderr, "send_close: not a window id: %s\n", id_text);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "send_close: cannot open the display\n");
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(id);
    event.xclient.format = 32;
    if (drag) {
        // A window of this connection, destroyed before the message goes: its id names nothing
        // while this connection lasts (the server hands out its id range to no other client).
        const Window gone =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(display, gone);
        event.xclient.message_type = XInternAtom(display, "XdndEnter", False);
        event.xclient.data.l[0] = static_cast<long>(gone);
        // Protocol version 5; bit 0: more than three data types, listed on the source window.
        event.xclient.data.l[1] = (5L << 24) | 1;
    } else {
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
    }
    XSendEvent(display, static_cast<Window>(id), False, NoEventMask, &event);
    XSync(display, False);
    // The receiver wakes for the message at once; the connection stays long enough for it to
    // ask about the gone window before the id range can pass to a later client.
    if (drag) usleep(500 * 1000);
    XCloseDisplay(display);
    return 0;
}
