#include "tocklet/app/options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace tocklet {

int DefaultWindowSide() {
    const char* v = std::getenv("GDK_SCALE");
    int scale = 1;
    if (v != nullptr) {
        const char* end = v + std::strlen(v);
        int parsed = 0;
        const auto [ptr, ec] = std::from_chars(v, end, parsed);
        if (ec == std::errc() && ptr == end && parsed >= 1 && parsed <= 8) scale = parsed;
    }
    return 512 * scale;
}

void AddClockOptions(CLI::App& app, ClockOptions& options) {
    app.description("tocklet: an analogue clock in a window of its own");
    app.add_option("--size", options.size,
                   "open the window at N x N pixels (default 512, times GDK_SCALE)")
        ->type_name("N")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                int n = 0;
                const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                if (ec == std::errc() && ptr == v.data() + v.size() && n >= MIN_WINDOW_SIDE &&
                    n <= MAX_WINDOW_SIDE) {
                    return "";
                }
                return "the side must be a whole number of pixels from " +
                       std::to_string(MIN_WINDOW_SIDE) + " to " + std::to_string(MAX_WINDOW_SIDE) +
                       ", not '" + v + "'";
            },
            ""));
}

}  // namespace tocklet
