/*
 * Turns PNG bytes linked into the program into pixel buffers, registering each array as a named
 * resource and reading it back through the stream layer and PNG decoder.
 */
#include "tocklet/app/app_icon.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tocklet/codec/png.h"
#include "tocklet/platform/stream.h"

// Declared without a bound, so sizeof cannot give the length; the size constant must accompany it.
extern const unsigned char tocklet_icon_48_png[];
extern const std::size_t tocklet_icon_48_png_size;
extern const unsigned char tocklet_icon_128_png[];
extern const std::size_t tocklet_icon_128_png_size;

namespace tocklet {

std::vector<std::shared_ptr<PixelBuffer>> AppIcons() {
    const struct {
        const char* name;
        const unsigned char* data;
        std::size_t size;
    } files[] = {
        {"app/icon_48.png", tocklet_icon_48_png, tocklet_icon_48_png_size},
        {"app/icon_128.png", tocklet_icon_128_png, tocklet_icon_128_png_size},
    };
    std::vector<std::shared_ptr<PixelBuffer>> icons;
    for (const auto& f : files) {
        // Must precede OpenStream, which asks for this name; outside the try, so an exception here
        // leaves AppIcons.
        RegisterResource(f.name, std::span<const uint8_t>(f.data, f.size));
        try {
            // A null result is skipped too, so the list never holds null and may be empty.
            if (auto icon =
                    ReadPNG(OpenStream(std::string(RESOURCE_SCHEME) + f.name, StreamMode::Read))) {
                icons.push_back(std::move(icon));
            }
        } catch (const std::exception&) {
            // A window without an icon is still a clock.
        }
    }
    return icons;
}

}  // namespace tocklet
