#include "tocklet/app/caption.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/draw2d.h"

namespace tocklet {

std::shared_ptr<Font> ClockFont;

namespace {
// Where the top of the caption lies, in pixels below the drawing origin (the window centre).
constexpr int32_t CAPTION_TOP = 240;
}  // namespace

void RegisterClockFontResource() {
    RegisterBuiltinFont();
}

void LoadClockFont() {
    const std::string url(BUILTIN_FONT_URL);
    try {
        ClockFont = ReadFontFile(url);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read the built-in font " + url + ": " + e.what());
    }
    if (!ClockFont) throw std::runtime_error("cannot open the built-in font " + url);
}

void DrawCaption(const timestamp& now) {
    const std::u16string text = now.gettime();
    const int32_t w = ClockFont->Size(text, std::nullopt).x;
    SetDrawingColour(255, 255, 255);
    ClockFont->Draw(text, -w / 2, CAPTION_TOP, Font::LALIGN, std::nullopt, 1, 0, nullptr);
}

}  // namespace tocklet
