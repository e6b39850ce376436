/*
 * Declares the command line and turns two environment variables into values the clock can use.
 * AddClockOptions binds each flag and option to a field of the caller's ClockOptions, so a parse
 * writes straight into that struct and an option left out keeps its default. The size, zone and
 * renderer go through validators, which return an empty string to accept the text or the error
 * message to refuse it. The zone validator relies on ZoneFile, which looks on disk.
 */
#include "tocklet/app/options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace tocklet {

int DefaultWindowSide() {
    const char* v = std::getenv("GDK_SCALE");
    int scale = 1;
    if (v != nullptr) {
        // The number must fill the whole string: "2" gives a side of 1024, while "2.5", "+2" or
        // "9" leave the scale at 1 and the side at 512.
        const char* end = v + std::strlen(v);
        int parsed = 0;
        const auto [ptr, ec] = std::from_chars(v, end, parsed);
        if (ec == std::errc() && ptr == end && parsed >= 1 && parsed <= 8) scale = parsed;
    }
    return 512 * scale;
}

std::string ZoneFile(const std::string& zone) {
    if (zone.empty() || zone.front() == '/' || zone.front() == ':') return "";
    // Running while start equals the size lets a trailing slash produce one last, empty step:
    // "Europe/" is refused at start 7, whereas "Europe" ends the loop there.
    for (std::size_t start = 0; start <= zone.size();) {
        const std::size_t slash = std::min(zone.find('/', start), zone.size());
        const std::string step = zone.substr(start, slash - start);
        if (step.empty() || step == "." || step == "..") return "";
        start = slash + 1;
    }
    // An empty TZDIR counts as unset.
    const char* dir = std::getenv("TZDIR");
    const std::string path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + zone;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // A missing file, a directory such as "Europe" or a file under four bytes fails the read, so
    // only the magic is ever compared.
    if (!in.read(magic, 4) || std::string_view(magic, 4) != "TZif") return "";
    return path;
}

// The options are held by reference, so `options` must outlive the parse.
void AddClockOptions(CLI::App& app, ClockOptions& options) {
    app.description("tocklet: an analogue clock in a window of its own");
    app.add_option("--size", options.size,
                   "open the window at N x N pixels (default 512, times GDK_SCALE)")
        ->type_name("N")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                int n = 0;
                const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                // Text such as "512px" or a number too big for int is refused too. Since 0 is
                // below the minimum, it cannot be typed and keeps meaning that no size was given.
                if (ec == std::errc() && ptr == v.data() + v.size() && n >= MIN_WINDOW_SIDE &&
                    n <= MAX_WINDOW_SIDE) {
                    return "";
                }
                return "the side must be a whole number of pixels from " +
                       std::to_string(MIN_WINDOW_SIDE) + " to " + std::to_string(MAX_WINDOW_SIDE) +
                       ", not '" + v + "'";
            },
            ""));
    app.add_flag("--smooth", options.smooth,
                 "move the hour hand with the minutes and the minute hand with the seconds");
    app.add_flag("--no-seconds", options.no_seconds,
                 "no second hand, no seconds in the caption: redraw once a minute");
    app.add_flag("--24-hour", options.hour24, "write the time as 15:07:09");
    app.add_option("--zone", options.zone,
                   "show the time of a tz database zone, e.g. Europe/Paris, with its short name")
        ->type_name("AREA/CITY")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                if (!ZoneFile(v).empty()) return "";
                return "unknown time zone '" + v + "' (not in the tz database)";
            },
            ""));
    app.add_flag("--on-top", options.on_top, "keep the window above other windows");
    app.add_flag("--borderless", options.borderless, "show the window without a frame");
    app.add_option("--caption-font", options.caption_font,
                   "write the caption in this .ift font (or builtin)")
        ->type_name("FONT");
    app.add_option("--renderer", options.renderer,
                   "auto (the default: software where OpenGL itself is), gl or software")
        ->type_name("NAME")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                // The match is exact, so "GL" is refused.
                if (v == "auto" || v == "gl" || v == "software") return "";
                return "the renderer must be auto, gl or software, not '" + v + "'";
            },
            ""));
}

}  // namespace tocklet
