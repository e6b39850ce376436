// The 2D drawing layer's state and entry points, without a display.
//
// The state (colour, origin, scale) lives here so that everything above the platform can set and
// read it in tests. The actual drawing is done by a back end that the window layer installs
// (OpenGL in the clock); with none installed, the drawing calls do nothing.
#pragma once

namespace tocklet {

class Image;

struct DrawColour {
    int r = 255, g = 255, b = 255;
};

struct DrawPoint {
    float x = 0, y = 0;
};

// Sets the colour of later lines and images (images are multiplied by it); each channel is
// clamped into 0..255. White at start.
void SetDrawingColour(int r, int g, int b);
DrawColour DrawingColour();

// Offset added to the coordinates of all later drawing. (0, 0) at start.
void SetDrawingOrigin(float x, float y);
DrawPoint DrawingOrigin();

// Scale applied to image drawing (and read by text layout). (1, 1) at start.
void SetDrawingScale(float sx, float sy);
DrawPoint DrawingScale();

// The width in whole pixels of later lines, at least 1 (smaller values give 1). 1 at start.
void SetLineWidth(int width);
int LineWidth();

// What a display supplies. Coordinates arrive as the caller gave them: the back end applies
// the origin, the scale and the colour from the state above.
class Draw2DBackend {
  public:
    virtual ~Draw2DBackend() = default;
    virtual void Clear() = 0;
    virtual void Line(float x1, float y1, float x2, float y2, bool include_end) = 0;
    virtual void ImageFrame(const Image& image, int frame, float x, float y) = 0;
};

// Installs the back end (not owned; nullptr removes it).
void SetDraw2DBackend(Draw2DBackend* backend);
Draw2DBackend* CurrentDraw2DBackend();

// Fills the frame with black.
void ClearFrame();
// A line of the line width (one pixel at start); the end pixel is drawn too when include_end is
// true.
void DrawLine(float x1, float y1, float x2, float y2, bool include_end);
// Frame `frame` of `image` with its top-left corner at (x, y). Frames out of range draw nothing.
void DrawImageFrame(const Image& image, int frame, float x, float y);

}  // namespace tocklet
