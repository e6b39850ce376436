#include "tocklet/app/caption.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/text.h"
#include "tocklet/tools/cli.h"

namespace tocklet {

std::shared_ptr<Font> ClockFont;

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

void LoadCaptionFont(const std::string& which) {
    if (which.empty() || which == "builtin") {
        LoadClockFont();
        return;
    }
    // Only this function knows where a font comes from, so new kinds of font files come in
    // here and nowhere else.
    try {
        const std::shared_ptr<Stream> stream = cli::OpenInput(which);
        ClockFont = Font::Read(stream);
        stream->Close();
    } catch (const FontReadError& e) {
        // What was wrong with the record, where the reader says, as tocklet-font gives it.
        const std::string reason = e.reason();
        throw std::runtime_error("cannot read the caption font " + which + ": " + e.what() +
                                 (reason.empty() ? "" : " (" + reason + ")"));
    } catch (const FontCutShortError& e) {
        throw std::runtime_error("cannot read the caption font " + which + ": " + e.what() +
                                 " (the record ends inside its " + e.field() + ")");
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read the caption font " + which + ": " + e.what());
    }
}

std::u16string CaptionText(const timestamp& now, const CaptionStyle& style) {
    if (!style.hour24 && style.seconds && style.zone.empty()) return now.gettime();
    const auto two = [](int32_t v) { return PadLeft(IntToText(v), u"0", 2); };
    const std::u16string full =
        style.hour24 ? two(now.hour) + u":" + two(now.minute) + u":" + two(now.second)
                     : now.gettime();
    std::u16string text = full;
    if (!style.seconds) {
        // "03:07:09 PM" less ":09".
        text = full.substr(0, 5) + full.substr(8);
    }
    if (!style.zone.empty()) text += u" " + style.zone;
    return text;
}

void DrawCaption(const timestamp& now) {
    DrawCaption(now.gettime(), CAPTION_TOP, 1);
}

void DrawCaption(const std::u16string& text, int32_t top, int scale) {
    const DrawPoint kept = DrawingScale();
    const auto s = static_cast<float>(std::max(scale, 1));
    SetDrawingScale(s, s);
    // Measured at the scale it is drawn at: the advances are whole pixels at a whole scale.
    const int32_t w = ClockFont->Draw(text, 0, 0, Font::LALIGN, std::nullopt, 0, 0, nullptr).x;
    SetDrawingColour(255, 255, 255);
    ClockFont->Draw(text, -w / 2, top, Font::LALIGN, std::nullopt, 1, 0, nullptr);
    SetDrawingScale(kept.x, kept.y);
}

}  // namespace tocklet
