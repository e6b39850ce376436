#include "tocklet/platform/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/image.h"
#include "tocklet/platform/lost_display.h"
#include "tocklet/platform/pacer.h"
#include "tocklet/platform/ticks.h"

namespace tocklet {

namespace {

// Textures live in one GL context; each opening gets a new serial so that textures cached by an
// image for an earlier window are neither used nor deleted in a later one.
uint64_t g_context_serial = 0;
uint64_t g_live_serial = 0;  // serial of the open window's context, 0 when none is open

// The textures made for an image's frames, kept in Image::render_cache.
struct FrameTextures {
    uint64_t serial = 0;
    std::vector<GLuint> textures;  // 0 where a frame has no texture yet

    ~FrameTextures() {
        if (serial == g_live_serial) {
            for (GLuint t : textures) {
                if (t != 0) glDeleteTextures(1, &t);
            }
        }
    }
};

// A quad's top-left corner goes to the whole pixel at or left of (above) it, so that the quad
// keeps its full size wherever it lies, negative positions included. Values far outside any
// window are held to a range where float still counts whole pixels.
float PixelCorner(float v) {
    constexpr float kLimit = 16777216.0f;
    if (!(v > -kLimit)) return -kLimit;  // also NaN
    if (v > kLimit) return kLimit;
    return std::floor(v);
}

// Lines are gathered and sent to GL in batches: one GL_LINES run for the bodies, then one
// GL_POINTS run for the end pixels, for as long as the drawing colour stays the same. Within a
// run every pixel gets the same opaque colour, so drawing the end pixels after all bodies gives
// exactly the pixels that drawing each line whole would. A change of colour, an image, a
// present or a read-back sends the run first.
class GLBackend final : public Draw2DBackend {
  public:
    void Clear() override {
        // The clear covers every pending line; they need not be drawn at all.
        DropPending();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void Line(float x1, float y1, float x2, float y2, bool include_end) override {
        const DrawColour c = DrawingColour();
        if (!lines_.empty() && (c.r != colour_.r || c.g != colour_.g || c.b != colour_.b)) Flush();
        colour_ = c;
        const DrawPoint o = DrawingOrigin();
        // GL samples pixel centres: the +0.5 lands whole coordinates on them. The last pixel
        // of a GL line is never drawn, so it comes as a point when the caller wants it.
        const float ax = x1 + o.x + 0.5f, ay = y1 + o.y + 0.5f;
        const float bx = x2 + o.x + 0.5f, by = y2 + o.y + 0.5f;
        lines_.insert(lines_.end(), {ax, ay, bx, by});
        if (include_end) points_.insert(points_.end(), {bx, by});
    }

    void ImageFrame(const Image& image, int frame, float x, float y) override {
        const int fw = image.FrameWidth(), fh = image.FrameHeight();
        if (fw <= 0 || fh <= 0) return;
        Flush();
        const GLuint texture = TextureFor(image, frame);
        const DrawColour c = DrawingColour();
        const DrawPoint o = DrawingOrigin();
        const DrawPoint s = DrawingScale();
        // A whole-pixel corner with nearest filtering keeps glyph pixels crisp; every texel
        // then covers exactly the scale in pixels.
        const float x0 = PixelCorner(o.x + x), y0 = PixelCorner(o.y + y);
        const float x1 = x0 + static_cast<float>(fw) * s.x;
        const float y1 = y0 + static_cast<float>(fh) * s.y;
        // Texturing stays on across consecutive images; the next lines turn it off.
        if (!texturing_) {
            glEnable(GL_TEXTURE_2D);
            texturing_ = true;
        }
        Bind(texture);
        glColor4ub(static_cast<GLubyte>(c.r), static_cast<GLubyte>(c.g), static_cast<GLubyte>(c.b),
                   255);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(x0, y0);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(x1, y0);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(x1, y1);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(x0, y1);
        glEnd();
    }

    // Sends the pending lines to GL.
    void Flush() {
        if (lines_.empty()) return;
        if (texturing_) {
            glDisable(GL_TEXTURE_2D);
            texturing_ = false;
        }
        glColor4ub(static_cast<GLubyte>(colour_.r), static_cast<GLubyte>(colour_.g),
                   static_cast<GLubyte>(colour_.b), 255);
        glBegin(GL_LINES);
        for (std::size_t i = 0; i < lines_.size(); i += 2)
            glVertex2f(lines_[i], lines_[i + 1]);
        glEnd();
        if (!points_.empty()) {
            glBegin(GL_POINTS);
            for (std::size_t i = 0; i < points_.size(); i += 2)
                glVertex2f(points_[i], points_[i + 1]);
            glEnd();
        }
        DropPending();
    }

    // Forgets the pending lines and the GL state this back end remembers: for a new context.
    void Reset() {
        DropPending();
        texturing_ = false;
        bound_ = 0;
    }

  private:
    void DropPending() {
        lines_.clear();
        points_.clear();
    }

    void Bind(GLuint texture) {
        if (texture == bound_) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        bound_ = texture;
    }

    // The frame's texture, made on first use and cached with the image.
    GLuint TextureFor(const Image& image, int frame) {
        auto cache = std::static_pointer_cast<FrameTextures>(image.render_cache);
        if (!cache || cache->serial != g_live_serial) {
            cache = std::make_shared<FrameTextures>();
            cache->serial = g_live_serial;
            cache->textures.assign(static_cast<std::size_t>(image.FrameCount()), 0);
            image.render_cache = cache;
        }
        GLuint& texture = cache->textures[static_cast<std::size_t>(frame)];
        if (texture != 0) return texture;

        const PixelBuffer& pixels = *image.Frame(frame);
        const int w = pixels.width(), h = pixels.height();
        std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        uint8_t* p = rgba.data();
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px, p += 4) {
                const uint32_t argb = pixels.GetPixel(px, py);
                p[0] = static_cast<uint8_t>(argb >> 16);
                p[1] = static_cast<uint8_t>(argb >> 8);
                p[2] = static_cast<uint8_t>(argb);
                p[3] = static_cast<uint8_t>(argb >> 24);
            }
        }
        glGenTextures(1, &texture);
        // Bound whatever bound_ says: a deleted texture's name may have come back.
        glBindTexture(GL_TEXTURE_2D, texture);
        bound_ = texture;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return texture;
    }

    std::vector<float> lines_;   // x, y of both ends of each pending line
    std::vector<float> points_;  // x, y of each pending end pixel
    DrawColour colour_;          // the colour of the pending lines
    bool texturing_ = false;     // GL_TEXTURE_2D is enabled
    GLuint bound_ = 0;           // the texture bound to GL_TEXTURE_2D
};

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int width = 0, height = 0;
    int refresh = 60;
    std::optional<FramePacer> pacer;
    int pacer_rate = 0;
    bool close_requested = false;
    int32_t mouse_x = 0, mouse_y = 0;
    uint32_t mouse_buttons = 0;  // SDL's button mask
    uint32_t wheel = 0;          // accumulated in unsigned arithmetic so it wraps, not overflows
    GLBackend backend;
};

WindowState g_window;
std::string g_title;

// The fastest pacing a millisecond counter can space out.
constexpr int kMaxRate = 1000;

// Drains SDL's event queue: close requests and wheel notches are kept, then the pointer's
// position and held buttons are read as they stand after all pending events.
void ProcessEvents() {
    if (!g_window.window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                g_window.close_requested = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) g_window.close_requested = true;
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

void SetAppTitle(const std::string& title) {
    g_title = title;
    if (g_window.window) SDL_SetWindowTitle(g_window.window, g_title.c_str());
}

void OpenWindow(int width, int height, int depth, int refresh, int /*flags*/) {
    CloseWindow();
    // A clock on screen is no reason to keep the screensaver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    StartVideo();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 window_flags = SDL_WINDOW_OPENGL;
    if (depth != 0) window_flags |= SDL_WINDOW_FULLSCREEN;
    SDL_Window* window = SDL_CreateWindow(g_title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, width, height, window_flags);
    if (!window) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw WindowError("cannot open the window: " + reason);
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        const std::string reason = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_Quit();
        throw WindowError("cannot create an OpenGL context: " + reason);
    }
    // Our own pacing keeps the rate; a virtual display may refuse this, which is harmless.
    SDL_GL_SetSwapInterval(0);
    // Set after the context exists: creating it installs and restores handlers of its own.
    EndOnLostDisplay();

    g_window.window = window;
    g_window.context = context;
    g_window.width = width;
    g_window.height = height;
    g_window.refresh = refresh < 1 ? 60 : std::min(refresh, kMaxRate);
    g_window.pacer.emplace(GetTicks(), g_window.refresh);
    g_window.pacer_rate = g_window.refresh;
    g_window.close_requested = false;
    g_window.mouse_x = g_window.mouse_y = 0;
    g_window.mouse_buttons = 0;
    g_window.wheel = 0;
    g_live_serial = ++g_context_serial;

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glPointSize(1.0f);
    // Image pixels with alpha below one half are masked out; drawn colours are opaque.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    g_window.backend.Reset();
    SetDraw2DBackend(&g_window.backend);
}

void CloseWindow() {
    if (!g_window.window) return;
    if (CurrentDraw2DBackend() == &g_window.backend) SetDraw2DBackend(nullptr);
    g_window.backend.Reset();
    g_live_serial = 0;
    SDL_GL_DeleteContext(g_window.context);
    SDL_DestroyWindow(g_window.window);
    g_window.window = nullptr;
    g_window.context = nullptr;
    g_window.pacer.reset();
    SDL_Quit();
}

bool WindowIsOpen() {
    return g_window.window != nullptr;
}

void PresentFrame(int sync) {
    if (!g_window.window) return;
    g_window.backend.Flush();
    if (sync != 0) {
        const int rate = sync < 0 ? g_window.refresh : std::min(sync, kMaxRate);
        if (rate != g_window.pacer_rate) {
            g_window.pacer.emplace(GetTicks(), rate);
            g_window.pacer_rate = rate;
        }
        SleepMs(g_window.pacer->Advance(GetTicks()));
    }
    SDL_GL_SwapWindow(g_window.window);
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
    const int w = g_window.width, h = g_window.height;
    g_window.backend.Flush();
    auto frame = PixelBuffer::Create(w, h, PixelFormat::RGBA32);
    std::vector<uint8_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        // GL's rows run bottom-up.
        std::memcpy(frame->Row(y), rows.data() + static_cast<std::size_t>(h - 1 - y) * row_bytes,
                    row_bytes);
    }
    return frame;
}

}  // namespace tocklet
