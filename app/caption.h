// The time caption under the dial: the current time written in the font built into the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tocklet/font/font.h"
#include "tocklet/time/timestamp.h"

namespace tocklet {

// The caption's font, read once at start-up by LoadClockFont and held for the whole run;
// nullptr before.
extern std::shared_ptr<Font> ClockFont;

// Registers the built-in font record under the resource name "font_data/mentor.ift". First
// thing at start-up, before anything may open it.
void RegisterClockFontResource();

// Reads the built-in font into ClockFont; as the first font read it also becomes the current
// font. Throws std::runtime_error saying why when the font cannot be read (the resource is not
// registered, or its record is unusable), so the clock can stop before its first frame.
void LoadClockFont();

// Reads the caption's font into ClockFont: the built-in one (LoadClockFont) for "" or
// "builtin", otherwise the .ift record at the path `which`. Throws std::runtime_error naming
// the file and the reason when it cannot be read.
void LoadCaptionFont(const std::string& which);

// What the caption shows of a time.
struct CaptionStyle {
    bool hour24 = false;  // "15:07:09" rather than "03:07:09 PM"
    bool seconds = true;  // with the seconds
    std::u16string zone;  // written after the time, after a space, unless empty
};

// The caption's text: gettime() of `now` with the default style; "15:07", "03:07 PM",
// "15:07:09 JST" with others.
std::u16string CaptionText(const timestamp& now, const CaptionStyle& style);

// Draws gettime() of `now` in white with its block's top 240 pixels below the origin, starting
// w / 2 (truncated) pixels left of it for a text w pixels wide. Needs LoadClockFont first.
void DrawCaption(const timestamp& now);

// Where the top of the caption lies at scale 1, in pixels below the drawing origin.
inline constexpr int32_t CAPTION_TOP = 240;

// Draws `text` in white with its block's top `top` pixels below the origin, centred on it as
// DrawCaption does, with the caption font's pixels `scale` pixels wide (1 or more). Needs
// LoadClockFont first.
void DrawCaption(const std::u16string& text, int32_t top, int scale);

}  // namespace tocklet
