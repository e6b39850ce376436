#include "tocklet/platform/soft_draw2d.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "tocklet/platform/window.h"

namespace tocklet {

uint32_t SoftwareDraw2DBackend::PrepareWindow() {
    // Left to itself SDL would give the window surface an OpenGL texture behind it, loading
    // the very driver this back end exists to avoid: the window system's own shared memory it
    // is.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return 0;
}

SoftwareDraw2DBackend::SoftwareDraw2DBackend(SDL_Window* window, int width, int height)
    : window_(window), canvas_(width, height) {
    if (!SDL_GetWindowSurface(window_)) {
        throw WindowError(std::string("cannot draw into the window: ") + SDL_GetError());
    }
}

void SoftwareDraw2DBackend::Present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;  // a resize in progress; the next frame finds the new one
    // A new surface holds nothing of ours yet: everything is copied into it.
    if (surface != shown_surface_ || surface->w != shown_w_ || surface->h != shown_h_) {
        canvas_.MarkAllChanged();
    }
    shown_surface_ = surface;
    shown_w_ = surface->w;
    shown_h_ = surface->h;
    // The surface follows the window, the canvas the events; between the two the common part
    // is shown.
    const int w = std::min(surface->w, canvas_.Width());
    const int h = std::min(surface->h, canvas_.Height());
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const uint32_t format = surface->format->format;
    const bool same_layout = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    const uint32_t* pixels = canvas_.Pixels();
    const int stride = canvas_.Width();
    // Only the runs that changed since the last present are copied: the rest of the surface
    // holds them already.
    canvas_.Changes([&](int y, int x0, int x1) {
        if (y >= h || x0 >= w) return;
        x1 = std::min(x1, w - 1);
        const uint32_t* from = pixels + static_cast<std::size_t>(y) * stride + x0;
        auto* to = static_cast<uint8_t*>(surface->pixels) +
                   static_cast<std::size_t>(y) * surface->pitch +
                   static_cast<std::size_t>(x0) * surface->format->BytesPerPixel;
        if (same_layout) {
            std::memcpy(to, from, static_cast<std::size_t>(x1 - x0 + 1) * 4);
        } else {
            SDL_ConvertPixels(x1 - x0 + 1, 1, SDL_PIXELFORMAT_ARGB8888, from, stride * 4, format,
                              to, surface->pitch);
        }
    });
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
}

bool IsSoftwareRenderer(const std::string& renderer) {
    std::string lower = renderer;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

namespace {

// In the child: the renderer's name on `fd`, then out without running anything of the parent's
// (no atexit handlers, no destructors).
[[noreturn]] void ReportRenderer(int fd) {
    // What the driver says on its way belongs to nobody: the clock says what matters itself.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    std::string name;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (w) {
            SDL_GLContext context = SDL_GL_CreateContext(w);
            if (context) {
                const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
                if (text) name = text;
            }
        }
    }
    std::size_t done = 0;
    while (done < name.size()) {
        const ssize_t n = write(fd, name.data() + done, name.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    _exit(0);
}

}  // namespace

std::string ProbeGLRenderer() {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ReportRenderer(fds[1]);
    }
    close(fds[1]);
    std::string name;
    if (child > 0) {
        // A driver that hangs must not hold the clock: five seconds, then OpenGL counts as
        // unavailable.
        pollfd p{fds[0], POLLIN, 0};
        for (;;) {
            if (poll(&p, 1, 5000) <= 0) {
                kill(child, SIGKILL);
                break;
            }
            char buffer[256];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            name.append(buffer, static_cast<std::size_t>(n));
        }
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return name;
}

}  // namespace tocklet
