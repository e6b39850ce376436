#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tocklet/codec/png.h"
#include "tocklet/codec/stream_helpers.h"
#include "tocklet/font/font.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// A temporary name beside `path` that no file has yet, so that a file of the user's is never
// overwritten by the temporary.
std::string FreshTemporary(const std::string& path) {
    const std::string stem = path + ".part-" + std::to_string(::getpid()) + "-";
    std::error_code ec;
    for (unsigned n = 0;; ++n) {
        std::string candidate = stem + std::to_string(n);
        if (!std::filesystem::exists(candidate, ec) && !ec) return candidate;
        if (n == 1000) return {};
    }
}

}  // namespace

int32_t Font::Export(std::u16string_view path) const {
    const std::string base_path = TextToUtf8(StripExtension(path));

    // The sheet is a convenience beside the metrics: when it cannot be written, there is no
    // .png and the metrics file is still written.
    if (const std::shared_ptr<PixelBuffer> sheet = constructpixmap()) {
        SavePNGFile(base_path + ".png", sheet, 5);
    }

    auto metrics = std::make_shared<MemoryStream>();
    metrics->WriteExact("SFNT", 4);
    metrics->WriteI32(1);
    WriteInvertedString(metrics, name);
    WriteInvertedString(metrics, author);
    for (const int32_t v : {maxw, charh, hspacing, vspacing, top, base, int32_t{0}}) {
        metrics->WriteI32(v);
    }
    for (const int32_t w : charw)
        metrics->WriteI32(w);

    // Written beside the target and renamed over it only when complete, so a failure leaves
    // neither a half-written file nor a truncated earlier one.
    const std::string dat_path = base_path + ".dat";
    const std::string part_path = FreshTemporary(dat_path);
    const std::shared_ptr<Stream> file =
        part_path.empty() ? nullptr : OpenStream(part_path, StreamMode::Write);
    if (!file) throw FontWriteError("Cannot create font metrics file " + dat_path);
    std::error_code ec;
    try {
        file->WriteExact(metrics->data().data(), metrics->data().size());
        file->Flush();
        file->Close();
    } catch (const std::runtime_error&) {
        file->Close();
        std::filesystem::remove(part_path, ec);
        throw FontWriteError("Failed to write font metrics file " + dat_path);
    }
    std::filesystem::rename(part_path, dat_path, ec);
    if (ec) {
        std::filesystem::remove(part_path, ec);
        throw FontWriteError("Cannot create font metrics file " + dat_path);
    }
    return 0;
}

}  // namespace tocklet
