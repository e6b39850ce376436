// The software back end of the window: each frame is drawn into a pixel buffer by the
// rasteriser of platform/raster2d.h, which gives the OpenGL back end's pixels, and shown through
// the SDL window's own surface (shared memory on X11). No OpenGL library is loaded for it, so a
// clock on a machine whose OpenGL would itself be a software renderer costs a fraction of the
// memory and time.
#pragma once

#include <cstdint>
#include <memory>

#include "tocklet/platform/raster2d.h"
#include "tocklet/platform/window_backend.h"

struct SDL_Window;

namespace tocklet {

class SoftwareDraw2DBackend final : public WindowBackend {
  public:
    // The SDL window flags the window needs: none.
    static uint32_t PrepareWindow();

    // Draws for `window`, width by height pixels. Throws WindowError, with SDL's reason, when
    // the window has no surface to show frames on.
    SoftwareDraw2DBackend(SDL_Window* window, int width, int height);

    void Clear() override { canvas_.Clear(); }
    void Line(float x1, float y1, float x2, float y2, bool include_end) override {
        canvas_.Line(x1, y1, x2, y2, include_end);
    }
    void ImageFrame(const Image& image, int frame, float x, float y) override {
        canvas_.ImageFrame(image, frame, x, y);
    }
    void Present() override;
    void Resize(int width, int height) override { canvas_.Resize(width, height); }
    std::shared_ptr<PixelBuffer> ReadFrame() override { return canvas_.ToBuffer(); }

  private:
    SDL_Window* window_;
    RasterCanvas canvas_;
    // The surface the last frame went to: a new one (after a resize) gets the whole canvas.
    const void* shown_surface_ = nullptr;
    int shown_w_ = 0, shown_h_ = 0;
};

// What OpenGL would draw with: the GL_RENDERER of a context made on the display in a child
// process, so that this process never loads the driver; "" when none can be made.
std::string ProbeGLRenderer();

// True for a renderer string of Mesa's software rasterisers (llvmpipe, softpipe, swrast) or any
// other that calls itself a software renderer.
bool IsSoftwareRenderer(const std::string& renderer);

}  // namespace tocklet
