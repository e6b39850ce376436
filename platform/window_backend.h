// What the SDL window host (platform/window.h) needs from a drawing back end beside the 2D
// drawing calls: showing a finished frame and reading it back. The host owns the window, the
// events, the pointer and the pacing; the back end owns its drawing context and everything made
// in it (textures, pending batches). One back end lives from OpenWindow to CloseWindow and is
// installed as the 2D layer's back end (platform/draw2d.h) meanwhile.
//
// A back end over another drawing API is one new file: a class deriving from WindowBackend,
// with a static PrepareWindow() that sets what SDL needs before the window exists and returns
// the SDL_WINDOW_* flags its window needs, and a constructor taking the window and its size that
// throws WindowError when its context cannot be had. platform/gl_draw2d.h is the OpenGL one,
// platform/soft_draw2d.h the software one.
#pragma once

#include <memory>

#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {

class WindowBackend : public Draw2DBackend {
  public:
    // Sends whatever drawing is pending and shows the frame drawn since the last present.
    virtual void Present() = 0;
    // Follows a change of the window's size: later frames cover width by height pixels.
    virtual void Resize(int width, int height) = 0;
    // The frame drawn so far (before it is presented), as a new RGBA 32 buffer of the window's
    // size, top row first.
    virtual std::shared_ptr<PixelBuffer> ReadFrame() = 0;
};

}  // namespace tocklet
