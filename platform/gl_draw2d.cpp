#include "tocklet/platform/gl_draw2d.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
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
    constexpr float LIMIT = 16777216.0f;
    if (!(v > -LIMIT)) return -LIMIT;  // also NaN
    if (v > LIMIT) return LIMIT;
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

    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    max_texture_size_ = max_size;
    SetUpProjection();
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

void GLDraw2DBackend::SetUpProjection() {
    glViewport(0, 0, width_, height_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width_, height_, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLDraw2DBackend::Resize(int width, int height) {
    Flush();
    width_ = width;
    height_ = height;
    SetUpProjection();
}

GLDraw2DBackend::~GLDraw2DBackend() {
    for (auto& [image, entry] : textures_)
        DeleteTexture(entry.atlas);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

void GLDraw2DBackend::Clear() {
    // The clear covers everything pending; it need not be drawn at all.
    DropPending();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Drawing is gathered and sent to GL in batches of one kind: lines of one colour (one GL_LINES
// run for the bodies, then one GL_POINTS run for the end pixels), or quads of one colour from
// one texture (one GL_QUADS run). Within a line batch every pixel gets the same opaque colour,
// so drawing the end pixels after all bodies gives exactly the pixels that drawing each line
// whole would; quads keep their order. Anything that does not fit the pending batch (another
// colour, kind or texture), a present or a read-back sends the batch first, so the frame is
// drawn in the order of the calls. A frame of lines and then text changes the texturing once.
void GLDraw2DBackend::Line(float x1, float y1, float x2, float y2, bool include_end) {
    FlushQuads();
    const DrawColour c = DrawingColour();
    const int width = LineWidth();
    if (!lines_.empty() &&
        (c.r != colour_.r || c.g != colour_.g || c.b != colour_.b || width != line_width_)) {
        FlushLines();
    }
    colour_ = c;
    if (width != line_width_) {
        // A wide line and its end point grow by whole pixels about the same centre.
        glLineWidth(static_cast<float>(width));
        glPointSize(static_cast<float>(width));
        line_width_ = width;
    }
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
    const DrawColour c = DrawingColour();
    const DrawPoint o = DrawingOrigin();
    const DrawPoint s = DrawingScale();
    // A whole-pixel corner with nearest filtering keeps glyph pixels crisp; every texel then
    // covers exactly the scale in pixels.
    const float x0 = PixelCorner(o.x + x), y0 = PixelCorner(o.y + y);
    const float x1 = x0 + static_cast<float>(fw) * s.x;
    const float y1 = y0 + static_cast<float>(fh) * s.y;

    const ImageTextures* t = TexturesFor(image);
    if (!t) {
        Flush();
        DrawAlone(image, frame, x0, y0, x1, y1);
        return;
    }
    FlushLines();
    if (!quads_.empty() &&
        (t->atlas != quads_texture_ || c.r != colour_.r || c.g != colour_.g || c.b != colour_.b)) {
        FlushQuads();
    }
    quads_texture_ = t->atlas;
    colour_ = c;
    // The frame's cell in the atlas. Pixel centres inside the quad sample texel centres inside
    // the cell, so nearest filtering never reaches a neighbouring frame.
    const int col = frame % t->columns, row = frame / t->columns;
    const auto u = [&](int texels) { return static_cast<float>(double(texels) / t->width); };
    const auto v = [&](int texels) { return static_cast<float>(double(texels) / t->height); };
    quads_.insert(quads_.end(),
                  {x0, y0, x1, y1, u(col * fw), v(row * fh), u((col + 1) * fw), v((row + 1) * fh)});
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
    return it != textures_.end() && !it->second.owner.expired() && it->second.atlas != 0;
}

void GLDraw2DBackend::Flush() {
    FlushLines();
    FlushQuads();
}

// Sends the pending lines to GL.
void GLDraw2DBackend::FlushLines() {
    if (lines_.empty()) return;
    Texturing(false);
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
    lines_.clear();
    points_.clear();
}

// Sends the pending quads to GL: one binding, one colour, one run.
void GLDraw2DBackend::FlushQuads() {
    if (quads_.empty()) return;
    Texturing(true);
    Bind(quads_texture_);
    glColor4ub(static_cast<GLubyte>(colour_.r), static_cast<GLubyte>(colour_.g),
               static_cast<GLubyte>(colour_.b), 255);
    glBegin(GL_QUADS);
    for (std::size_t i = 0; i < quads_.size(); i += 8) {
        const float* q = &quads_[i];
        glTexCoord2f(q[4], q[5]);
        glVertex2f(q[0], q[1]);
        glTexCoord2f(q[6], q[5]);
        glVertex2f(q[2], q[1]);
        glTexCoord2f(q[6], q[7]);
        glVertex2f(q[2], q[3]);
        glTexCoord2f(q[4], q[7]);
        glVertex2f(q[0], q[3]);
    }
    glEnd();
    quads_.clear();
}

void GLDraw2DBackend::DropPending() {
    lines_.clear();
    points_.clear();
    quads_.clear();
}

void GLDraw2DBackend::Bind(GLuint texture) {
    if (texture == bound_) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    bound_ = texture;
}

void GLDraw2DBackend::Texturing(bool on) {
    if (on == texturing_) return;
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    texturing_ = on;
}

// The image's atlas, made on first use and cached under the image; nullptr for an image that no
// shared pointer owns (a copy on the stack, whose death cannot be watched) or whose frames do
// not fit in one texture: those are drawn alone.
const GLDraw2DBackend::ImageTextures* GLDraw2DBackend::TexturesFor(const Image& image) {
    auto it = textures_.find(&image);
    if (it != textures_.end() && !it->second.owner.expired()) return &it->second;
    std::weak_ptr<const Image> owner = image.weak_from_this();
    if (owner.expired()) return nullptr;

    // Frames side by side in a near-square grid, narrower when that would be too wide.
    const int fw = image.FrameWidth(), fh = image.FrameHeight(), count = image.FrameCount();
    int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    columns = std::min(columns, max_texture_size_ / fw);
    if (columns < 1) return nullptr;
    const int rows = (count + columns - 1) / columns;
    if (rows > max_texture_size_ / fh) return nullptr;

    // Before the cache grows, the textures of images that died since the last present go; what
    // is pending may use one of them, so it is drawn first.
    Flush();
    PruneDeadImages();
    ImageTextures& entry = textures_[&image];
    entry.owner = std::move(owner);
    entry.columns = columns;
    entry.width = columns * fw;
    entry.height = rows * fh;
    entry.atlas = MakeAtlas(image, columns, entry.width, entry.height);
    return &entry;
}

// A texture of width by height texels holding the image's frames, `columns` to a row, row-major
// from the top left; texels outside every frame are transparent.
GLuint GLDraw2DBackend::MakeAtlas(const Image& image, int columns, int width, int height) {
    const int fw = image.FrameWidth(), fh = image.FrameHeight();
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              4);
    for (int n = 0; n < image.FrameCount(); ++n) {
        const PixelBuffer& pixels = *image.Frame(n);
        const int left = (n % columns) * fw, top = (n / columns) * fh;
        for (int py = 0; py < fh; ++py) {
            uint8_t* p = rgba.data() + (static_cast<std::size_t>(top + py) * width + left) * 4;
            for (int px = 0; px < fw; ++px, p += 4) {
                const uint32_t argb = pixels.GetPixel(px, py);
                p[0] = static_cast<uint8_t>(argb >> 16);
                p[1] = static_cast<uint8_t>(argb >> 8);
                p[2] = static_cast<uint8_t>(argb);
                p[3] = static_cast<uint8_t>(argb >> 24);
            }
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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    return texture;
}

// Draws one frame of an image that has no atlas, from a texture made for this draw alone.
void GLDraw2DBackend::DrawAlone(const Image& image, int frame, float x0, float y0, float x1,
                                float y1) {
    const auto single = Image::Cut(*image.Frame(frame), image.FrameWidth(), image.FrameHeight(), 1,
                                   1, image.flags());
    GLuint texture = MakeAtlas(*single, 1, image.FrameWidth(), image.FrameHeight());
    const DrawColour c = DrawingColour();
    Texturing(true);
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
    // GL keeps the texture until the quad is drawn.
    DeleteTexture(texture);
}

void GLDraw2DBackend::DeleteTexture(GLuint& name) {
    if (name == 0) return;
    // GL unbinds a deleted texture; the name may be handed out again.
    if (name == bound_) bound_ = 0;
    glDeleteTextures(1, &name);
    name = 0;
}

void GLDraw2DBackend::PruneDeadImages() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            DeleteTexture(it->second.atlas);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace tocklet
