#include <string>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/codec/stream_helpers.h"
#include "tocklet/font/font.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// The metrics file's bytes.
std::vector<uint8_t> MetricsBytes(const Font& font) {
    auto metrics = std::make_shared<MemoryStream>();
    metrics->WriteExact("SFNT", 4);
    metrics->WriteI32(1);
    WriteInvertedString(metrics, font.name);
    WriteInvertedString(metrics, font.author);
    for (const int32_t v :
         {font.maxw, font.charh, font.hspacing, font.vspacing, font.top, font.base, int32_t{0}}) {
        metrics->WriteI32(v);
    }
    for (const int32_t w : font.charw)
        metrics->WriteI32(w);
    return metrics->data();
}

// Adds `path` to `writer`, reporting a failure to create it as the font's error.
std::shared_ptr<Stream> AddFile(FileWriter& writer, const std::string& path, const char* what) {
    try {
        return writer.Add(path);
    } catch (const FileWriteError& e) {
        throw FontWriteError(std::string("Cannot create ") + what + " " + path + ": " + e.reason() +
                             (e.note().empty() ? "" : "; " + e.note()));
    }
}

// Writes the metrics file alone, or with the sheet when `sheet` is not none, as one group.
void WriteExport(const Font& font, const std::string& dat_path, const std::string& sheet_path,
                 const std::shared_ptr<PixelBuffer>& sheet) {
    FileWriter writer;
    try {
        // The metrics file first: when neither can be created, it is the one to name.
        const std::vector<uint8_t> bytes = MetricsBytes(font);
        AddFile(writer, dat_path, "font metrics file")->WriteExact(bytes.data(), bytes.size());
        if (sheet) {
            CodecError error;
            if (WritePNG(AddFile(writer, sheet_path, "font sheet"), sheet, 5, &error) != 1) {
                throw FontWriteError("Failed to write font sheet " + sheet_path + ": " +
                                     error.what());
            }
        }
        writer.Commit();
    } catch (const FileWriteError& e) {
        // A write, flush or rename failed; the file it names is the one to report.
        const bool sheet_failed = !sheet_path.empty() && e.path() == sheet_path;
        throw FontWriteError(std::string("Failed to write ") +
                             (sheet_failed ? "font sheet " : "font metrics file ") + e.path() +
                             ": " + e.reason() + (e.note().empty() ? "" : "; " + e.note()));
    }
}

}  // namespace

int32_t Font::Export(std::u16string_view path) const {
    const std::string base_path = TextToUtf8(StripExtension(path));

    // The sheet is a convenience beside the metrics: when it cannot be written, any earlier
    // .png stays as it was and the metrics file is still written.
    if (const std::shared_ptr<PixelBuffer> sheet = constructpixmap()) {
        SavePNGFile(base_path + ".png", sheet, 5);
    }
    WriteExport(*this, base_path + ".dat", {}, nullptr);
    return 0;
}

void ExportFontFiles(const Font& font, std::u16string_view path) {
    ExportFontFiles(font, TextToUtf8(path));
}

void ExportFontFiles(const Font& font, std::string_view path) {
    const std::string base_path = StripExtension(path);
    WriteExport(font, base_path + ".dat", base_path + ".png", font.constructpixmap());
}

}  // namespace tocklet
