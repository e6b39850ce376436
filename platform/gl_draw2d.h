// The OpenGL back end of the window: fixed-function OpenGL (the compatibility profile) in a
// context of its own on the SDL window, with a pixel-exact 2D projection (window pixels, (0, 0)
// at the top-left corner, y growing downward).
//
// Lines are batched per colour. An image becomes one texture holding all its frames side by
// side (an atlas) on the first draw of any of them, so that a run of frames from one image in
// one colour (a line of text) is one batch of quads under one texture binding. The textures are
// kept in a cache inside this back end, keyed by the image's identity: an image knows nothing of
// the textures made from it. The cache holds a weak reference to each image, so it never keeps an
// image alive; the textures of an image that has died are deleted at the next present, or
// earlier when a new image's textures are made, always on the drawing thread and in their own
// context. All textures go with the back end when the window closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tocklet/platform/window_backend.h"

struct SDL_Window;

namespace tocklet {

class Image;

class GLDraw2DBackend final : public WindowBackend {
  public:
    // Sets the OpenGL attributes SDL needs before the window is made; returns the SDL window
    // flags the window must have.
    static uint32_t PrepareWindow();

    // Makes the OpenGL context on `window` (made with PrepareWindow's flags), width by height
    // pixels, and sets up the 2D projection and the fixed-function state. The driver's vertical
    // synchronisation is turned off (the host paces). Throws WindowError, with SDL's reason,
    // when no context can be had.
    GLDraw2DBackend(SDL_Window* window, int width, int height);
    // Deletes the textures and the context.
    ~GLDraw2DBackend() override;
    GLDraw2DBackend(const GLDraw2DBackend&) = delete;
    GLDraw2DBackend& operator=(const GLDraw2DBackend&) = delete;

    void Clear() override;
    void Line(float x1, float y1, float x2, float y2, bool include_end) override;
    void ImageFrame(const Image& image, int frame, float x, float y) override;
    void Present() override;
    void Resize(int width, int height) override;
    std::shared_ptr<PixelBuffer> ReadFrame() override;

    // True when textures made from `image` are cached. For tests.
    bool HoldsTextures(const Image& image) const;
    // The number of images whose textures are cached, dead ones not yet pruned included. For
    // tests.
    std::size_t CachedImages() const { return textures_.size(); }

  private:
    // One image's texture: a weak reference that tells the live image from a dead one (whose
    // address a new image may since have been given), and the atlas of its frames, `columns`
    // frames to a row, 0 until made.
    struct ImageTextures {
        std::weak_ptr<const Image> owner;
        unsigned atlas = 0;
        int columns = 1;
        int width = 0, height = 0;  // the atlas in texels
    };

    void Flush();
    void SetUpProjection();
    void FlushLines();
    void FlushQuads();
    void DropPending();
    void Bind(unsigned texture);
    void Texturing(bool on);
    const ImageTextures* TexturesFor(const Image& image);
    unsigned MakeAtlas(const Image& image, int columns, int width, int height);
    void DrawAlone(const Image& image, int frame, float x0, float y0, float x1, float y1);
    void DeleteTexture(unsigned& name);
    void PruneDeadImages();

    SDL_Window* window_;
    void* context_;  // the SDL_GLContext
    int width_, height_;
    int max_texture_size_ = 0;
    std::vector<float> lines_;   // x, y of both ends of each pending line
    std::vector<float> points_;  // x, y of each pending end pixel
    DrawColour colour_;          // the colour of the pending lines or quads
    int line_width_ = 1;         // the width of the pending lines, and the GL state's
    // Pending quads, all from the texture quads_texture_: for each the corners x0, y0, x1, y1
    // and the texture coordinates u0, v0, u1, v1.
    std::vector<float> quads_;
    unsigned quads_texture_ = 0;
    bool texturing_ = false;  // GL_TEXTURE_2D is enabled
    unsigned bound_ = 0;      // the texture bound to GL_TEXTURE_2D
    std::unordered_map<const Image*, ImageTextures> textures_;
};

}  // namespace tocklet
