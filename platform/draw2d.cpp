/*
 * Holds the drawing state in globals and forwards drawing calls to the installed back end. Setters
 * only store values and never call the back end, so a setting lasts until it is set again.
 */
#include "tocklet/platform/draw2d.h"

#include <algorithm>

#include "tocklet/platform/image.h"

namespace tocklet {

namespace {
DrawColour g_colour;
DrawPoint g_origin;
DrawPoint g_scale{1.0f, 1.0f};
int g_line_width = 1;
// Whoever installs a back end must remove or replace it before destroying it, since this pointer
// would dangle.
Draw2DBackend* g_backend = nullptr;
}  // namespace

void SetDrawingColour(int r, int g, int b) {
    // Clamps each channel separately: (300, -5, 128) is stored as (255, 0, 128).
    g_colour = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
}
DrawColour DrawingColour() {
    return g_colour;
}

void SetDrawingOrigin(float x, float y) {
    g_origin = {x, y};
}
DrawPoint DrawingOrigin() {
    return g_origin;
}

void SetDrawingScale(float sx, float sy) {
    g_scale = {sx, sy};
}
DrawPoint DrawingScale() {
    return g_scale;
}

void SetLineWidth(int width) {
    g_line_width = std::max(width, 1);
}
int LineWidth() {
    return g_line_width;
}

void SetDraw2DBackend(Draw2DBackend* backend) {
    g_backend = backend;
}
Draw2DBackend* CurrentDraw2DBackend() {
    return g_backend;
}

void ClearFrame() {
    if (g_backend) g_backend->Clear();
}

void DrawLine(float x1, float y1, float x2, float y2, bool include_end) {
    if (g_backend) g_backend->Line(x1, y1, x2, y2, include_end);
}

void DrawImageFrame(const Image& image, int frame, float x, float y) {
    // Checked here so that a back end receives only valid frame indices; an image with no frames
    // draws nothing.
    if (g_backend && frame >= 0 && frame < image.FrameCount()) {
        g_backend->ImageFrame(image, frame, x, y);
    }
}

}  // namespace tocklet
