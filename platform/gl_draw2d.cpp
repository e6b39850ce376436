#include "tocklet/platform/gl_draw2d.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "tocklet/platform/image.h"
#include "tocklet/platform/window.h"

namespace tocklet {

static_assert(std::is_same_v<GLuint, unsigned>, "texture names are kept as unsigned");

namespace {

// A quad's top-left corner goes to the whole pixel at or left of (above) it, so that the quad
// keeps its full size wherever it lies, negative positions included. Values far outside any
// window are held to a range where float still counts whole pixels.
float PixelCorner(float v) {
    constexpr float kLimit = 16777216.0f;
    if (!(v > -kLimit)) return -kLimit;  // also NaN
    if (v > kLimit) return kLimit;
    return std::floor(v);
}

}  // namespace

uint32_t GLDraw2DBackend::PrepareWindow() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return SDL_WINDOW_OPENGL;
}

GLDraw2DBackend::GLDraw2DBackend(SDL_Window* window, int width, int height)
    : window_(window), context_(SDL_GL_CreateContext(window)), width_(width), height_(height) {
    if (!context_) {
        throw WindowError(std::string("cannot create an OpenGL context: ") + SDL_GetError());
    }
    // Our own pacing keeps the rate; a virtual display may refuse this, which is harmless.
    SDL_GL_SetSwapInterval(0);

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
}

GLDraw2DBackend::~GLDraw2DBackend() {
    for (auto& [image, entry] : textures_)
        DeleteTextures(entry.names);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

void GLDraw2DBackend::Clear() {
    // The clear covers every pending line; they need not be drawn at all.
    DropPending();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Lines are gathered and sent to GL in batches: one GL_LINES run for the bodies, then one
// GL_POINTS run for the end pixels, for as long as the drawing colour stays the same. Within a
// run every pixel gets the same opaque colour, so drawing the end pixels after all bodies gives
// exactly the pixels that drawing each line whole would. A change of colour, an image, a
// present or a read-back sends the run first.
void GLDraw2DBackend::Line(float x1, float y1, float x2, float y2, bool include_end) {
    const DrawColour c = DrawingColour();
    if (!lines_.empty() && (c.r != colour_.r || c.g != colour_.g || c.b != colour_.b)) Flush();
    colour_ = c;
    const DrawPoint o = DrawingOrigin();
    // GL samples pixel centres: the +0.5 lands whole coordinates on them. The last pixel of a
    // GL line is never drawn, so it comes as a point when the caller wants it.
    const float ax = x1 + o.x + 0.5f, ay = y1 + o.y + 0.5f;
    const float bx = x2 + o.x + 0.5f, by = y2 + o.y + 0.5f;
    lines_.insert(lines_.end(), {ax, ay, bx, by});
    if (include_end) points_.insert(points_.end(), {bx, by});
}

void GLDraw2DBackend::ImageFrame(const Image& image, int frame, float x, float y) {
    const int fw = image.FrameWidth(), fh = image.FrameHeight();
    if (fw <= 0 || fh <= 0) return;
    Flush();
    bool temporary = false;
    const GLuint texture = TextureFor(image, frame, temporary);
    const DrawColour c = DrawingColour();
    const DrawPoint o = DrawingOrigin();
    const DrawPoint s = DrawingScale();
    // A whole-pixel corner with nearest filtering keeps glyph pixels crisp; every texel then
    // covers exactly the scale in pixels.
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
    if (temporary) {
        // GL keeps the texture until the quad is drawn.
        std::vector<GLuint> names{texture};
        DeleteTextures(names);
    }
}

void GLDraw2DBackend::Present() {
    Flush();
    PruneDeadImages();
    SDL_GL_SwapWindow(window_);
}

std::shared_ptr<PixelBuffer> GLDraw2DBackend::ReadFrame() {
    Flush();
    const int w = width_, h = height_;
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

bool GLDraw2DBackend::HoldsTextures(const Image& image) const {
    const auto it = textures_.find(&image);
    if (it == textures_.end() || it->second.owner.expired()) return false;
    for (const GLuint name : it->second.names) {
        if (name != 0) return true;
    }
    return false;
}

// Sends the pending lines to GL.
void GLDraw2DBackend::Flush() {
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

void GLDraw2DBackend::DropPending() {
    lines_.clear();
    points_.clear();
}

void GLDraw2DBackend::Bind(GLuint texture) {
    if (texture == bound_) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    bound_ = texture;
}

// The frame's texture, made on first use and cached under the image. An image that no shared
// pointer owns (a copy on the stack) cannot be watched for its death: its texture is made for
// this one draw (`temporary`).
GLuint GLDraw2DBackend::TextureFor(const Image& image, int frame, bool& temporary) {
    auto it = textures_.find(&image);
    if (it == textures_.end() || it->second.owner.expired()) {
        std::weak_ptr<const Image> owner = image.weak_from_this();
        if (owner.expired()) {
            temporary = true;
            return MakeTexture(image, frame);
        }
        // Before the cache grows, the textures of images that died since the last present go.
        PruneDeadImages();
        ImageTextures& entry = textures_[&image];
        entry.owner = std::move(owner);
        entry.names.assign(static_cast<std::size_t>(image.FrameCount()), 0);
        it = textures_.find(&image);
    }
    GLuint& texture = it->second.names[static_cast<std::size_t>(frame)];
    if (texture == 0) texture = MakeTexture(image, frame);
    return texture;
}

GLuint GLDraw2DBackend::MakeTexture(const Image& image, int frame) {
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
    GLuint texture = 0;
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

void GLDraw2DBackend::DeleteTextures(std::vector<GLuint>& names) {
    for (GLuint& name : names) {
        if (name == 0) continue;
        // GL unbinds a deleted texture; the name may be handed out again.
        if (name == bound_) bound_ = 0;
        glDeleteTextures(1, &name);
        name = 0;
    }
}

void GLDraw2DBackend::PruneDeadImages() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            DeleteTextures(it->second.names);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace tocklet
