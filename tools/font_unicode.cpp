/*
 * Carries out tocklet-font's actions on Unicode fonts: it tells a font's format from its first
 * bytes, loads it, then measures, draws, converts or writes it. IsUnicodeFontFile decides which
 * fonts come here, and LoadUnicodeFont then picks the record reader or the BMFont reader by the
 * same bytes. Input that can be read only once goes through a map of opened streams, shared by the
 * format test and the readers, so that bytes looked at by one still reach the other. The actions
 * that write to OUT end in WriteFiles. Failures of reading, conversion and writing leave as cli
 * errors that the tool can print.
 */
#include "tocklet/tools/font_unicode.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/font/bmfont.h"
#include "tocklet/font/char_set.h"
#include "tocklet/font/freetype_import.h"
#include "tocklet/font/one_bit_font.h"
#include "tocklet/font/unicode_import.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/text.h"
#include "tocklet/tools/cli.h"
#include "tocklet/tools/font_actions.h"

namespace tocklet::font_tool {

namespace {

using cli::DataError;

// The largest --chars-file: far more text than there are characters, still a bound.
constexpr std::size_t MAX_CHARS_FILE = std::size_t{16} << 20;

std::string Label(const std::string& path, const char* stdio_name) {
    return cli::IsStdio(path) ? stdio_name : path;
}

void Warn(const std::string& message) {
    std::cerr << "tocklet-font: warning: " << cli::Escape(message) << "\n";
}

// The folder part of `path`, with its slash; "" for a bare name.
std::string Folder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The characters to import: every --chars set, and the characters of --chars-file; latin1
// when neither is given.
std::set<char32_t> ChosenChars(const ImportSettings& s) {
    // An empty set here means that --chars was not given. The latin1 default applies only if there
    // is no --chars-file either, so a file holding "abc" selects three characters and not latin1
    // as well. A file that yields no characters is an error rather than a reason to use the
    // default.
    std::set<char32_t> chars = s.options.chars;
    if (s.chars_file) {
        const std::vector<uint8_t> bytes = cli::ReadInput(*s.chars_file, MAX_CHARS_FILE);
        const std::string label = Label(*s.chars_file, "standard input");
        std::set<char32_t> from_file;
        try {
            AddTextChars(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                from_file);
        } catch (const CharSetError& e) {
            throw DataError(label + ": " + e.what());
        }
        if (from_file.empty()) throw DataError(label + " holds no characters to import");
        chars.merge(from_file);
    } else if (chars.empty()) {
        AddCharSet("latin1", chars);
    }
    return chars;
}

// Writes `files.main` to OUT and each page into OUT's folder, so "fonts/a.fnt" puts a page "a.png"
// at "fonts/a.png". Nothing is committed until every file has been added and written in full. For
// standard output only `main` is written, which loses nothing because ChooseFormat refuses formats
// with separate pages there and images are passed without pages.
void WriteFiles(const std::string& out_path, const FontFiles& files, const char* what) {
    if (cli::IsStdio(out_path)) {
        cli::WriteStdout(files.main, what);
        return;
    }
    try {
        FileWriter group;
        group.Add(out_path)->WriteExact(files.main.data(), files.main.size());
        const std::string folder = Folder(out_path);
        for (const FontFile& page : files.pages)
            group.Add(folder + page.name)->WriteExact(page.bytes.data(), page.bytes.size());
        group.Commit();
    } catch (const FileWriteError& e) {
        throw DataError(std::string("cannot write ") + e.what());
    }
}

// A stream that gives `head` (bytes already read from `in`) before the rest of `in`.
class ReplayStream : public Stream {
  public:
    ReplayStream(std::shared_ptr<Stream> in, std::vector<uint8_t> head)
        : in_(std::move(in)), head_(std::move(head)) {}
    // Gives a short read at the seam instead of joining the two sources: with a head of 256 bytes,
    // a request for 65536 first returns 256, and the next call reads from `in_`. Callers must
    // therefore loop until 0, as ReadAll does. Looking at head() does not move `pos_`, so the
    // format can be tested any number of times before reading starts.
    std::size_t ReadSome(void* dst, std::size_t n) override {
        if (pos_ < head_.size()) {
            const std::size_t k = std::min(n, head_.size() - pos_);
            std::copy_n(head_.data() + pos_, k, static_cast<uint8_t*>(dst));
            pos_ += k;
            return k;
        }
        return in_->ReadSome(dst, n);
    }
    std::size_t WriteSome(const void*, std::size_t) override { return 0; }
    void Close() override { in_->Close(); }
    const std::vector<uint8_t>& head() const { return head_; }

  private:
    std::shared_ptr<Stream> in_;
    std::vector<uint8_t> head_;
    std::size_t pos_ = 0;
};

// Enough of a font's first bytes to tell its format (an XML declaration before <font> included).
constexpr std::size_t HEAD_BYTES = 256;

// Standard input, and a font that is not a regular file (a named pipe, a process substitution),
// can be read only once: each is opened on first use and kept with its first bytes, so that the
// format is told from them and the font then read from the same stream.
std::shared_ptr<ReplayStream> PeekedInput(const std::string& path) {
    static std::map<std::string, std::shared_ptr<ReplayStream>> opened;
    // A reference into the map, so the assignment below fills the entry itself. If opening or
    // reading throws, the entry stays null and a later call tries again. Later calls get the same
    // stream at its current position, not a rewound one, so the contents can be consumed only
    // once.
    std::shared_ptr<ReplayStream>& cached = opened[path];
    if (!cached) {
        std::shared_ptr<Stream> in = cli::OpenInput(path);
        std::vector<uint8_t> head(HEAD_BYTES);
        std::size_t got = 0;
        // A pipe may hand over fewer bytes than asked for, say 100 and then 156, so one read is
        // not enough to tell the format. Input shorter than HEAD_BYTES ends the loop with 0 and
        // keeps only what came.
        while (got < head.size()) {
            const std::size_t n = in->ReadSome(head.data() + got, head.size() - got);
            if (n == 0) break;
            got += n;
        }
        head.resize(got);
        cached = std::make_shared<ReplayStream>(std::move(in), std::move(head));
    }
    return cached;
}

// Whether `path` is read through PeekedInput: standard input, or anything but a regular file
// or a directory (whose reading fails with its own reason).
bool ReadOnce(const std::string& path) {
    if (cli::IsStdio(path)) return true;
    struct stat st;
    // A path that stat cannot find counts as an ordinary file, which leaves it to the later open
    // to report why.
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Why a page named `file` by a descriptor is not read: a name that is absolute or climbs out of
// the descriptor's folder, or a page at `path` that is not a regular file; "" when it may be.
std::string PageRefusal(const std::string& file, const std::string& path) {
    if (file.starts_with('/')) return "a page name may not be an absolute path";
    // Compares each part between slashes with "..", so "img/../../a.png" is refused at its second
    // part while "a..b.png" passes. At the last part `end` is the size of the name, and `at` then
    // moves one past it and ends the loop.
    for (std::size_t at = 0; at <= file.size();) {
        const std::size_t end = std::min(file.find('/', at), file.size());
        if (file.compare(at, end - at, "..") == 0)
            return "a page name may not climb out of the font's folder with ..";
        at = end + 1;
    }
    struct stat st;
    // A page that does not exist is let through, so that reading it gives the reason. Devices and
    // pipes stop here, before an open that could block.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return path + " is not a regular file";
    return "";
}

// The rest of `stream`, at most `limit` bytes; a DataError naming `label` beyond that.
std::vector<uint8_t> ReadAll(Stream& stream, std::size_t limit, const std::string& label) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    while (true) {
        const std::size_t n = stream.ReadSome(chunk, sizeof chunk);
        if (n == 0) break;
        // Tested before the chunk is appended, so `bytes` never grows past `limit`. Input of
        // exactly `limit` bytes is accepted.
        if (bytes.size() + n > limit) {
            throw DataError(label + " is over " + std::to_string(limit) +
                            " bytes, too large for a font");
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

// True for bytes that start like the JSON the BMFont writer makes: an object whose first key is
// "pages".
bool LooksLikeJsonFont(std::string_view bytes) {
    // The cast matters: isspace is undefined for negative values, which a plain char holds for
    // bytes from 0x80 up where char is signed.
    while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front())))
        bytes.remove_prefix(1);
    return bytes.starts_with("{\"pages\"");
}

// Reads the Unicode font record or BMFont descriptor FONT (with its pages, beside it), the
// pages within `max_pixels`.
std::shared_ptr<UnicodeFont> LoadUnicodeFont(const std::string& path, uint64_t max_pixels) {
    const std::string label = Label(path, "standard input");
    // A record is read as a stream, bounded by its own header; a descriptor whole, up to its bound.
    std::vector<uint8_t> bytes;
    try {
        if (ReadOnce(path)) {
            const std::shared_ptr<ReplayStream> in = PeekedInput(path);
            const std::vector<uint8_t>& head = in->head();
            // The length is tested first because a shorter input has fewer than four bytes to
            // compare.
            if (head.size() >= 4 && std::equal(head.begin(), head.begin() + 4, "ufnt"))
                return ReadUnicodeFont(in, max_pixels);
            bytes = ReadAll(*in, BMFONT_MAX_DESCRIPTOR_BYTES, label);
        } else {
            const std::shared_ptr<Stream> in = cli::OpenInput(path);
            uint8_t magic[4] = {};
            std::size_t got = 0;
            while (got < sizeof magic) {
                const std::size_t n = in->ReadSome(magic + got, sizeof magic - got);
                if (n == 0) break;
                got += n;
            }
            const std::vector<uint8_t> head(magic, magic + got);
            // The four bytes are already taken from the file, so they are put back in front of it;
            // both readers expect the font from its first byte. A regular file needs no place in
            // the shared map because each open starts again at the beginning.
            const auto again = std::make_shared<ReplayStream>(in, head);
            if (got == 4 && std::equal(magic, magic + 4, "ufnt"))
                return ReadUnicodeFont(again, max_pixels);
            bytes = ReadAll(*again, BMFONT_MAX_DESCRIPTOR_BYTES, label);
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (LooksLikeJsonFont(text)) {
            throw DataError(label +
                            ": BMFont JSON is a format tocklet-font writes, not one it "
                            "reads; read the font in the format it was made from");
        }
        const std::string folder = Folder(path);
        return ReadBMFont(
            text,
            [&](const std::string& file, uint64_t max_bytes) {
                const std::string page = folder + file;
                // The page name comes from the descriptor, so it is checked before anything is
                // opened. `folder` is empty for standard input and for a bare file name, which
                // makes the page relative to the current folder.
                const std::string refusal = PageRefusal(file, page);
                if (!refusal.empty()) throw std::runtime_error(refusal);
                try {
                    return cli::ReadInput(page, static_cast<std::size_t>(max_bytes));
                } catch (const cli::Failure& e) {
                    // Rethrown as a plain exception, because the outer handler passes a
                    // cli::Failure on as it is and would leave out the name of the descriptor that
                    // asked for the page.
                    throw std::runtime_error(e.what());
                }
            },
            max_pixels);
    } catch (const cli::Failure&) {
        // These already carry their own wording, and `label` where it applies; the handler below
        // would put it in front a second time and turn every kind into a DataError.
        throw;
    } catch (const std::exception& e) {
        throw DataError(label + ": " + e.what());
    }
}

// The text's characters the font lacks: one warning naming them, or with `strict` an error.
void CheckTextChars(const UnicodeFont& font, std::u32string_view text, bool strict) {
    std::set<char32_t> missing;
    for (const char32_t c : text) {
        // A line break is never drawn, so the font need not have it. The set counts a character
        // once however often the text repeats it.
        if (c != U'\n' && !font.Find(c)) missing.insert(c);
    }
    if (missing.empty()) return;
    const std::string message = "the font has no glyph for " + std::to_string(missing.size()) +
                                " of the text's characters, drawn as boxes (" +
                                CodePointRuns(missing) + ")";
    if (strict) throw DataError(message);
    Warn(message);
}

void Info(const UnicodeFont& font) {
    std::set<char32_t> chars;
    for (const auto& [c, g] : font.glyphs)
        chars.insert(c);
    // The report is built whole and then printed at once. It takes the page size from the first
    // page, so the font must have at least one.
    std::ostringstream out;
    out << "name      " << cli::Escape(TextToUtf8(font.name)) << "\n";
    out << "author    " << cli::Escape(TextToUtf8(font.author)) << "\n";
    out << "size      " << font.size << " pixels per em\n";
    out << "line      height " << font.line_height << ", base " << font.base << ", descender "
        << font.descender << "\n";
    out << "pages     " << font.pages.size() << " of " << font.pages[0]->width() << " x "
        << font.pages[0]->height() << " pixels (padding " << font.padding << ", spacing "
        << font.spacing << ")\n";
    out << "glyphs    " << font.glyphs.size() << ": " << CodePointRuns(chars) << "\n";
    out << "kerning   " << font.kerning.size() << " pairs\n";
    std::cout << out.str();
}

// Starts with one empty line, so there is always at least one, and a closing line break adds an
// empty last one: "a\n" gives "a" and "". A line's index is thus its distance from the top in line
// heights, which Render relies on.
std::vector<std::u32string> Lines(const std::u32string& text) {
    std::vector<std::u32string> lines(1);
    for (const char32_t c : text) {
        if (c == U'\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

void Render(const Args& args, const UnicodeFont& font, const std::u32string& text) {
    const RenderSettings& o = args.render;
    const UnicodeTextSize size = MeasureUnicodeText(font, text);
    // A side without --canvas takes the measured size, raised to 1 because text with nothing to
    // draw may measure 0. Both limits are checked before the buffer is allocated.
    const int32_t w = o.canvas_w ? *o.canvas_w : std::max(size.width, 1);
    const int32_t h = o.canvas_h ? *o.canvas_h : std::max(size.height, 1);
    CheckCanvas(w, h, false);
    cli::CheckPixels("the canvas", w, h, args.max_pixels);
    auto pixels = PixelBuffer::Create(w, h, PixelFormat::RGBA32, 4);
    if (o.mode) SetBlendFunction(o.mode->function, -1);
    const std::vector<std::u32string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int32_t width = MeasureUnicodeText(font, lines[i]).width;
        // Lines are aligned within the widest line, not within the canvas. With a text 40 wide and
        // a line of 25, RALIGN adds 15 to --at's x and CENTER adds 7, the half rounded down.
        int64_t x = o.at_x;
        if (o.align == Font::RALIGN) x += size.width - width;
        if (o.align == Font::CENTER) x += (size.width - width) / 2;
        const int64_t y = o.at_y + static_cast<int64_t>(i) * font.line_height;
        // The sums are made in 64 bits since --at may lie near the ends of the 32-bit range. A
        // line whose origin does not fit is skipped instead of wrapping round to a place on the
        // canvas, and the remaining lines are still tried.
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
        DrawUnicodeText(font, lines[i], static_cast<int32_t>(x), static_cast<int32_t>(y), *pixels,
                        o.colour);
    }
    auto png = std::make_shared<MemoryStream>();
    if (!WritePNG(png, pixels, 9)) throw DataError("cannot encode the image");
    WriteFiles(args.out, {png->data(), {}}, "a PNG image");
}

// The pages one below the other on a dark ground, between one-pixel grid lines.
void Sheet(const Args& args, const UnicodeFont& font) {
    constexpr uint32_t GROUND = 0xFF1C1C1Cu, GRID = 0xFF505050u;
    const int64_t pw = font.pages[0]->width(), ph = font.pages[0]->height();
    const int64_t n = static_cast<int64_t>(font.pages.size());
    // Each page takes its height plus one grid line, and one more line closes the bottom. Two
    // pages of 256 by 256 give a sheet 258 wide and 515 high, with lines at rows 0, 257 and 514
    // and pages starting at rows 1 and 258. The sizes stay in 64 bits until the limits below have
    // passed, so that the casts to int cannot cut them.
    const int64_t w = pw + 2, h = n * (ph + 1) + 1;
    if (w > static_cast<int64_t>(PNG_MAX_WIDTH) || h > static_cast<int64_t>(PNG_MAX_HEIGHT)) {
        throw DataError("the sheet of " + std::to_string(n) + " pages would be " +
                        std::to_string(w) + " by " + std::to_string(h) +
                        " pixels, over the PNG limit of " + std::to_string(PNG_MAX_HEIGHT));
    }
    cli::CheckPixels("the sheet", w, h, args.max_pixels);
    auto sheet = PixelBuffer::Create(static_cast<int>(w), static_cast<int>(h), PixelFormat::RGBA32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool line = x == 0 || x == w - 1 || y % (ph + 1) == 0;
            sheet->SetPixel(x, y, line ? GRID : GROUND);
        }
    }
    for (int64_t i = 0; i < n; ++i) {
        const PixelBuffer& page = *font.pages[static_cast<std::size_t>(i)];
        for (int y = 0; y < ph; ++y) {
            for (int x = 0; x < pw; ++x) {
                const uint32_t src = page.GetPixel(x, y), a = src >> 24;
                if (a == 0) continue;
                const int sx = x + 1, sy = static_cast<int>(i * (ph + 1) + 1 + y);
                const uint32_t dst = sheet->GetPixel(sx, sy);
                uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
                    // Blends the page over the ground by its alpha, with 127 added to round to the
                    // nearest value. For s 255, a 128 and d 28 the sum is 36323, which gives 142.
                    // The result is opaque whatever the alpha was.
                    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                sheet->SetPixel(sx, sy, out);
            }
        }
    }
    auto png = std::make_shared<MemoryStream>();
    if (!WritePNG(png, sheet, 9)) throw DataError("cannot encode the image");
    WriteFiles(args.out, {png->data(), {}}, "a PNG image");
}

}  // namespace

std::shared_ptr<Stream> OpenFontInput(const std::string& font) {
    if (ReadOnce(font)) return PeekedInput(font);
    return cli::OpenInput(font);
}

bool IsUnicodeFontFile(const std::string& font) {
    if (font == "builtin") return false;
    // Only a view, so its bytes must outlive the branches: `start` is declared out here for that
    // reason, and a peeked head is kept by the map. A file that cannot be opened gives no bytes
    // instead of an error, and the loader reports it.
    std::string_view bytes;
    char start[HEAD_BYTES] = {};
    if (ReadOnce(font)) {
        const std::vector<uint8_t>& head = PeekedInput(font)->head();
        bytes = std::string_view(reinterpret_cast<const char*>(head.data()), head.size());
    } else {
        std::ifstream in(font, std::ios::binary);
        in.read(start, sizeof start);
        bytes = std::string_view(start, static_cast<std::size_t>(in.gcount()));
    }
    // JSON is claimed too, though it cannot be loaded: otherwise Convert would hand it to
    // LoadFont, and the message that explains the refusal would never be reached.
    return bytes.starts_with("ufnt") || LooksLikeBMFont(bytes) || LooksLikeJsonFont(bytes);
}

namespace {

// TEXT as code points, a CR LF pair (text from a Windows file) as one line break.
std::u32string TextOf(const Args& args) {
    std::u32string text = CodePoints(Utf8ToText(args.text));
    // Written as i + 1 < size because size - 1 would wrap round for an empty text. Only the CR
    // directly before a LF goes; one standing alone stays in the text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == U'\r' && text[i + 1] == U'\n') text.erase(i, 1);
    }
    return text;
}

void RefuseBox(const Args& args) {
    if (args.box) {
        throw cli::UsageError("--box lays out text in .ift fonts only, not in " + args.font);
    }
}

}  // namespace

void InfoUnicode(const Args& args) {
    Info(*LoadUnicodeFont(args.font, args.max_pixels));
}

void MeasureUnicode(const Args& args) {
    const std::shared_ptr<UnicodeFont> font = LoadUnicodeFont(args.font, args.max_pixels);
    const std::u32string text = TextOf(args);
    RefuseBox(args);
    // Comes before the result is printed, so with --strict a lacking character leaves standard
    // output empty.
    CheckTextChars(*font, text, args.strict);
    const UnicodeTextSize size = MeasureUnicodeText(*font, text);
    std::cout << size.width << "," << size.height << "," << size.chars << "\n";
}

void RenderUnicode(const Args& args) {
    const std::shared_ptr<UnicodeFont> font = LoadUnicodeFont(args.font, args.max_pixels);
    const std::u32string text = TextOf(args);
    RefuseBox(args);
    if (args.render.tight) {
        throw cli::UsageError(
            "--tight sizes the canvas of .ift fonts only; a Unicode font's "
            "measured size already holds its descenders (" +
            args.font + ")");
    }
    // Comes after the usage errors, so that a refused command does not first warn about
    // characters.
    CheckTextChars(*font, text, args.strict);
    Render(args, *font, text);
}

void ExportUnicode(const Args& args) {
    const std::shared_ptr<UnicodeFont> font = LoadUnicodeFont(args.font, args.max_pixels);
    try {
        // ToFont's failures concern the font read and are given its name; those of the export keep
        // their own text.
        ExportFontFiles(*ToFont(*font), std::string_view(cli::FileUrl(args.path)));
    } catch (const UnicodeFontWriteError& e) {
        throw DataError(args.font + ": " + e.what());
    } catch (const FontWriteError& e) {
        throw DataError(e.what());
    }
}

void SheetUnicode(const Args& args) {
    Sheet(args, *LoadUnicodeFont(args.font, args.max_pixels));
}

void Convert(const Args& args) {
    std::shared_ptr<UnicodeFont> font;
    if (IsUnicodeFontFile(args.font)) {
        font = LoadUnicodeFont(args.font, args.max_pixels);
    } else {
        // The other fonts, "builtin" among them, are raised to a Unicode font first, because the
        // formats' writers take nothing else.
        const std::shared_ptr<Font> ift = LoadFont(args.font, args.max_pixels);
        try {
            font = ToUnicodeFont(*ift);
        } catch (const UnicodeFontWriteError& e) {
            throw DataError(args.font + ": " + e.what());
        }
    }
    FontFiles files;
    try {
        // `format` is used without a test, so parsing must have set it.
        files = args.convert.format->write(*font, PathStem(args.out));
    } catch (const UnicodeFontWriteError& e) {
        throw DataError(Label(args.font, "standard input") + ": " + e.what());
    }
    WriteFiles(args.out, files, "a font file");
}

void ImportUnicode(const Args& args) {
    const std::string& font_path = args.source;
    const std::string& out_path = args.out;
    const ImportSettings& o = args.import;
    const std::string label = Label(font_path, "standard input");
    // A copy, since `args` is const and the set of characters is completed only here, where a
    // --chars-file can be read.
    UnicodeImportOptions options = o.options;
    options.chars = ChosenChars(o);

    const std::vector<uint8_t> data =
        cli::ReadInput(font_path, MAX_FONT_FILE_BYTES, MAX_FONT_STREAM_BYTES);
    UnicodeImport imported;
    try {
        imported = ImportUnicodeFontData(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), label,
            options);
    } catch (const FontImportError& e) {
        throw DataError(e.what());
    }
    std::string missing;
    // Counted against the chosen set after the defaults and the file have been added. With
    // --strict this throws before anything is written; otherwise the message is kept for the end.
    if (!imported.missing.empty()) {
        missing = label + " has no glyph for " + std::to_string(imported.missing.size()) +
                  " of the " + std::to_string(options.chars.size()) +
                  " chosen characters, left out (" + CodePointRuns(imported.missing) + ")";
        if (o.strict) throw DataError(missing);
    }
    FontFiles files;
    try {
        files = o.format->write(*imported.font, PathStem(out_path));
    } catch (const UnicodeFontWriteError& e) {
        throw DataError(label + ": " + e.what());
    }
    WriteFiles(out_path, files, "a font file");
    // After the write, so that a failed one is the only line.
    if (!missing.empty()) Warn(missing);
}

// Opens the loader, which is local to this file, to other actions such as Unbuild.
std::shared_ptr<UnicodeFont> ReadUnicodeFontFile(const std::string& path, uint64_t max_pixels) {
    return LoadUnicodeFont(path, max_pixels);
}

}  // namespace tocklet::font_tool
