// The OpenGL back end of the window: fixed-function OpenGL (the compatibility profile) in a
// context of its own on the SDL window, with a pixel-exact 2D projection (window pixels, (0, 0)
// at the top-left corner, y growing downward).
//
// Lines are batched per colour; image frames become textures on their first draw and are kept
// in a cache inside this back end, keyed by the image's identity: an image knows nothing of the
// textures made from it. The cache holds a weak reference to each image, so it never keeps an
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
    std::shared_ptr<PixelBuffer> ReadFrame() override;

    // True when textures made from `image` are cached. For tests.
    bool HoldsTextures(const Image& image) const;
    // The number of images whose textures are cached, dead ones not yet pruned included. For
    // tests.
    std::size_t CachedImages() const { return textures_.size(); }

  private:
    // One image's textures: a weak reference that tells the live image from a dead one (whose
    // address a new image may since have been given), and one GL texture name per frame, 0
    // where none is made yet.
    struct ImageTextures {
        std::weak_ptr<const Image> owner;
        std::vector<unsigned> names;
    };

    void Flush();
    void DropPending();
    void Bind(unsigned texture);
    unsigned TextureFor(const Image& image, int frame, bool& temporary);
    unsigned MakeTexture(const Image& image, int frame);
    void DeleteTextures(std::vector<unsigned>& names);
    void PruneDeadImages();

    SDL_Window* window_;
    void* context_;  // the SDL_GLContext
    int width_, height_;
    std::vector<float> lines_;   // x, y of both ends of each pending line
    std::vector<float> points_;  // x, y of each pending end pixel
    DrawColour colour_;          // the colour of the pending lines
    bool texturing_ = false;     // GL_TEXTURE_2D is enabled
    unsigned bound_ = 0;         // the texture bound to GL_TEXTURE_2D
    std::unordered_map<const Image*, ImageTextures> textures_;
};

}  // namespace tocklet
