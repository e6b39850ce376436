// Bitmap fonts for 8-bit character codes.
//
// A Font's glyphs are the 256 frames of one image, the glyph sheet, cut from a pixel buffer laid
// out as 16 by 16 equal cells: frame n is the glyph of character code n (text characters select
// the glyph of their low 8 bits). Beside the sheet a font holds an advance width per code, a few
// metrics, spacing, a name, an author and an optional override colour for drawing into pixel
// buffers. Fonts are stored as .ift records (Write/Read), drawn on the screen through the 2D
// layer or into pixel buffers (Draw, line), measured (Size) and exported as a PNG sheet plus a
// metrics file (Export).
//
// All fields are public and nothing checks them; drawing stays inside the target buffer and
// inside each glyph's frame whatever the metrics say.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tocklet/geom/vector.h"
#include "tocklet/platform/image.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

// Raised by Font::Read for a record it cannot use: an unknown magic, a sheet field that holds no
// decodable image, one too small for 16 by 16 non-empty cells or over the size bounds below, a
// width table that is not 256 entries, or a name or author too long (FONT_MAX_STREAM_TEXT). what()
// is always "Failed to read font"; reason() says why where an image was refused ("glyph sheet:
// image is 16384 × 16384, over the limit of 2048 × 2048") or a name or author was too long
// ("name: Cannot read inverted string: no end within 65536 bytes"), and is empty otherwise.
class FontReadError : public std::runtime_error {
  public:
    FontReadError() : std::runtime_error("Failed to read font") {}
    explicit FontReadError(const std::string& reason) : FontReadError() {
        reason_ = std::runtime_error(reason);
    }
    const char* reason() const { return reason_.what(); }

  private:
    std::runtime_error reason_{""};  // copied without throwing, as an exception must be
};

// Largest glyph sheet, in pixels each way, that Font::Read decodes: 16 cells of up to 128 by 128
// pixels per side. Glyph sources stop at cells of 64, and the clock's font has cells of 8 by 7;
// twice the largest source leaves room for fonts made elsewhere. At the bound a read costs about
// 32 MB (the sheet, then its 256 frames), so a small record claiming a large sheet stays under
// 64 MB; a larger one is refused from the sheet's header before anything is allocated.
inline constexpr uint32_t FONT_MAX_SHEET = 16 * 128;

// Raised by Font::Read for a record cut short: the stream's own error, with its message ("Error
// reading from stream"), and field() naming the field the stream ended in: "magic", "base and
// top", "glyph sheet", "name", "author", "metrics" or "width table".
class FontCutShortError : public StreamReadError {
  public:
    explicit FontCutShortError(const char* field) : field_(field) {}
    const char* field() const { return field_; }

  private:
    const char* field_;  // a string literal
};

// Longest name or author, in bytes, that Font::Read takes from a stream that does not know its own
// length (a pipe): a text with no end within it is refused with FontReadError. From a file or
// memory a text may be as long as the rest of the record.
inline constexpr uint64_t FONT_MAX_STREAM_TEXT = 64 * 1024;

// Raised by Font::Write and Font::Export when they cannot produce their output; the message
// names what failed (and the path, for files).
class FontWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Font {
  public:
    // Alignment codes of Draw; any other value acts as LALIGN.
    static constexpr uint8_t LALIGN = 0;
    static constexpr uint8_t RALIGN = 1;
    static constexpr uint8_t CENTER = 2;

    // Drawing grid: when not 0, line() snaps x and y to multiples of it (toward 0). 0 = off.
    int32_t stagger = 0;
    // The glyph sheet, 256 frames; nullptr until a sheet is loaded.
    std::shared_ptr<Image> image;
    // Advance width in pixels of each character code, spacing not included.
    std::array<int32_t, 256> charw{};
    // Glyph height: the line height without spacing, and the rows copied into pixel buffers.
    int32_t charh = 0;
    // Widest glyph: the columns copied into pixel buffers.
    int32_t maxw = 0;
    // Baseline and top metrics: stored and exported, not used in drawing.
    int32_t base = 0;
    int32_t top = 0;
    std::u16string name = u"unnamed";
    std::u16string author = u"unknown";
    // Pixels added after every character and between lines.
    int32_t hspacing = 0;
    int32_t vspacing = 0;
    // Override colour (ARGB) for drawing into pixel buffers, in force while usepixrgb is not 0.
    uint32_t pixrgb = 0;
    int32_t usepixrgb = 0;

    // charh + vspacing (32-bit wrap-around).
    int32_t height() const;

    // Lays the text out (see font/layout.h) inside `box` (x width limit, y height limit, 0 =
    // none; z character limit, 0 or less = all), draws every line when `draw` is not 0 at
    // (x, y) with the given alignment, on the screen when `target` is nullptr or else into it,
    // and returns the size: (widest line, block height less vspacing, whole text length). Scale
    // comes from the 2D layer unless `unscaled` is not 0. A font without a sheet returns
    // (0, 0, 0) and draws nothing.
    Vector Draw(std::u16string_view text, int32_t x, int32_t y, int32_t align,
                const std::optional<Vector>& box, int32_t draw, int32_t unscaled,
                const std::shared_ptr<PixelBuffer>& target) const;

    // Draw(text, 0, 0, LALIGN, box, 0, 1, nullptr): the size at scale 1, nothing drawn.
    Vector Size(std::u16string_view text, const std::optional<Vector>& box) const;

    // Turns the override colour on with this ARGB value; returns 0.
    int32_t setpixcolor(uint32_t colour);
    // Turns the override colour off (pixrgb is kept); returns 0.
    int32_t clearpixcolor();
    // The colour of `colour` with the smaller of the two alphas.
    static uint32_t getpixel(uint32_t source, uint32_t colour);

    // Draws one line of glyphs with its top-left corner at (x, y) on the screen (target
    // nullptr) or into `target`, and returns its width: the advance less the trailing spacing
    // (negative for an empty text with hspacing > 0). Into a buffer, every glyph pixel that lies
    // inside both the buffer and the glyph's frame is blended with BlendPixel at strength 255
    // (as the override colour with the smaller alpha when usepixrgb is on); nothing else is
    // touched, whatever charh and maxw say.
    int32_t line(std::u16string_view text, int32_t x, int32_t y, int32_t unscaled,
                 const std::shared_ptr<PixelBuffer>& target) const;

    // Writes the .ift record ("gont" magic) at the stream's position; returns 0. Throws
    // FontWriteError, with nothing written, for a font whose record could not be read back: no
    // sheet, empty glyph cells, or a name or author with a character whose low 8 bits are 255.
    // The stream's own errors pass through.
    int32_t Write(const std::shared_ptr<Stream>& stream) const;

    // A new RGBA 32 buffer holding the sheet laid out again as the 16 by 16 grid, or nullptr
    // for a font without a sheet.
    std::shared_ptr<PixelBuffer> constructpixmap() const;

    // Reads one .ift record ("gont", or the older "font" without base and top) and leaves the
    // stream just after it. Throws FontReadError for an unknown magic, a sheet that is not an
    // image, is under 16 pixels wide or high (its cells would be empty) or over FONT_MAX_SHEET
    // either way, a width table that is not 256 entries, or a name or author with no end within
    // FONT_MAX_STREAM_TEXT bytes of a stream that does not know its length; StreamReadError (a
    // FontCutShortError naming the field) for a record cut short. Nothing else.
    static std::shared_ptr<Font> Read(const std::shared_ptr<Stream>& stream);
    // The same, also refusing a sheet of more than `max_sheet_pixels` pixels (0 = no bound but
    // FONT_MAX_SHEET) with FontReadError, before decoding it. The width table, 256 pixels of any
    // shape, is refused from its header when it claims more. A name or author with no end before
    // the end of a file or memory is a record cut short (FontCutShortError); only where what is
    // left of the stream is unknown (a pipe) is one with no end within FONT_MAX_STREAM_TEXT bytes
    // refused with FontReadError.
    static std::shared_ptr<Font> Read(const std::shared_ptr<Stream>& stream,
                                      uint64_t max_sheet_pixels);

    // Writes <path without extension>.png (the sheet, level 5; skipped when the font has no
    // sheet or the file cannot be written) and <path without extension>.dat (the metrics file);
    // returns 0. Throws FontWriteError naming the .dat path when it cannot be written; no
    // half-written .dat is left behind. (The record format calls this operation "export", a
    // reserved word in C++.)
    int32_t Export(std::u16string_view path) const;

    // Order by the size key trunc((charh + vspacing) * (hspacing + sum(charw) / 255)) in float
    // steps: 1, 0 or -1.
    static int32_t comparesize(const Font& a, const Font& b);
    // Order by name, UTF-16 code units, a prefix first: 1, 0 or -1.
    static int32_t comparename(const Font& a, const Font& b);
    // Order by author like comparename, except that equal authors give 1.
    static int32_t compareauthor(const Font& a, const Font& b);
};

// Stores `font` (or nullptr) as the current font; returns 0.
int32_t SetCurrentFont(std::shared_ptr<Font> font);
// The current font; nullptr until one is set or read.
std::shared_ptr<Font> CurrentFont();

// Reads the record at `url` (a path or a "res:" URL) and closes the stream. The first font read
// while there is no current font becomes the current font. Returns nullptr (current font
// untouched) when the URL cannot be opened; Font::Read's errors pass through.
std::shared_ptr<Font> ReadFontFile(std::string_view url);

// Draws text on the screen at (trunc(x), trunc(y)) with `font`, or the current font when nullptr,
// scaled by the 2D layer. With no font at all, prints the text and a line end on standard
// output instead. Returns 0.
int32_t DrawFontText(std::u16string_view text, float x, float y, const std::shared_ptr<Font>& font);

// Width of the text in `font` (or the current font) at scale 1; 0 with no font at all.
int32_t FontTextWidth(std::u16string_view text, const std::shared_ptr<Font>& font);

// Writes the same two files as Font::Export, as one output: both go to temporaries and are
// renamed into place only when both are complete, so either both new files are in place or both
// earlier ones are untouched. Unlike Export, a sheet that cannot be written is an error. (A font
// without a sheet writes the .dat alone, as Export does.) Throws FontWriteError naming the file
// and the system's reason; no temporary is left behind. (Should an earlier file that was already
// replaced fail to be put back, it is kept beside, and the message says under which name.)
void ExportFontFiles(const Font& font, std::u16string_view path);
// The same for a path given as the system's bytes (a file name from the command line), which
// need not be UTF-8: the file names keep every byte of it.
void ExportFontFiles(const Font& font, std::string_view path);

}  // namespace tocklet
