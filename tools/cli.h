// The habits the command-line tools share, so that tocklet-font and tocklet-blend behave alike:
//
//   --help       the help text on standard output, exit 0
//   --version    "<tool> <project version>" on standard output, exit 0
//   usage error  one line on standard error, exit 2: an unknown option or subcommand, a bad value,
//                missing or extra arguments ("tocklet-blend: ... (see tocklet-blend --help)")
//   data error   one line on standard error, exit 1: a file that cannot be read or written
//                (with the system's reason), input that is not what it should be
//   "-"          standard input or output where a tool reads or writes one file
//   --max-pixels the largest image, in pixels, that the tool reads or makes (default 100 million,
//                like libpng's own fuzzing limits): a larger one is refused from its header,
//                before it is decoded, with a message naming the limit
//
// Every message is escaped on its way out (Escape), so no byte from a file or an argument can
// reach the terminal as a control sequence.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/platform/stream.h"

namespace tocklet::cli {

inline constexpr int EXIT_DATA = 1;
inline constexpr int EXIT_USAGE = 2;

// The default of --max-pixels: 100 million pixels, 400 MB as RGBA.
inline constexpr uint64_t DEFAULT_MAX_PIXELS = 100'000'000;

// Adds --max-pixels N (1 or more) to `app`, stored in `max_pixels`.
CLI::Option* AddMaxPixels(CLI::App& app, uint64_t& max_pixels);

// Refuses, as a DataError, an image of `width` × `height` pixels over `max_pixels`: "<name> is
// 12000 × 9000 (108000000 pixels), over the limit of 100000000 pixels (--max-pixels)".
void CheckPixels(const std::string& name, int64_t width, int64_t height, uint64_t max_pixels);

// A failure reported as one line with its exit status.
class Failure : public std::runtime_error {
  public:
    Failure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

// Bad usage: exit 2.
struct UsageError : Failure {
    explicit UsageError(const std::string& message) : Failure(EXIT_USAGE, message) {}
};

// Bad data or a file the system refused: exit 1.
struct DataError : Failure {
    explicit DataError(const std::string& message) : Failure(EXIT_DATA, message) {}
};

// "cannot <verb> <path>: <strerror(error)>", with "standard input" or "standard output" for "-".
DataError FileError(std::string_view verb, const std::string& path, int error);

// `text` with every byte that a terminal could take as a control (C0 controls, DEL, the C1 range
// U+0080..U+009F) and every byte that is not part of valid UTF-8 written as \xHH, and every
// invisible character that changes how the text is shown (bidirectional controls U+202A..U+202E
// and U+2066..U+2069, the byte-order mark U+FEFF, every other format character of category Cf,
// the line and paragraph separators) written as \u{202e}. Printable text, including any other
// UTF-8 character, passes unchanged.
std::string Escape(std::string_view text);

// "Tocklet's version", as CMake's project() gives it.
const char* Version();

// Sets the tool's name and its --version on `app`.
void Configure(CLI::App& app, const std::string& name);

// Runs `body` and turns what it throws into the tool's exit status and one escaped line on
// standard error: --help and --version (from CLI11) print and return 0, CLI11's parse errors
// and UsageError return 2, DataError and any other exception return 1. `body` parses with
// app.parse and returns the exit status. Standard output is checked to the end: text that cannot
// be written (a full disk, a closed standard output, which no file the tool opens then takes
// the place of) exits 1 with "cannot write standard output: REASON".
int Run(CLI::App& app, const std::function<int()>& body);

// Exactly `count` comma-separated whole numbers (each with an optional sign) from `text`, the
// value of `option`; anything else is a UsageError: "--at needs X,Y (whole numbers), not '1'",
// with `shape` giving the "X,Y".
std::vector<int32_t> ParseInts(const std::string& text, std::size_t count, const char* option,
                               const char* shape);

// "a", "a or b", "a, b or c".
std::string JoinWithOr(const std::vector<std::string>& items);

// The stream URL of a file path: a relative path gets "./" so that OpenStream never takes a file
// named like "res:name" for a built-in resource.
std::string FileUrl(const std::string& path);

// True for the "-" that stands for standard input or output.
inline bool IsStdio(std::string_view path) {
    return path == "-";
}

// Reads the whole of `path`, or standard input for "-". Refuses a directory, and anything over
// `limit` bytes, with a DataError naming the reason; a regular file over it is refused from its
// size, without reading it.
std::vector<uint8_t> ReadInput(const std::string& path, std::size_t limit);
// The same with `stream_limit` instead for what is not a regular file (a pipe, a device), whose
// length is only known once it has been read: it is read up to one byte past that limit and no
// further.
std::vector<uint8_t> ReadInput(const std::string& path, std::size_t limit,
                               std::size_t stream_limit);

// A stream on `path` for reading, or on standard input for "-", read as it is asked for, never
// held whole; throws the DataError with the system's reason when it cannot be opened or read.
std::shared_ptr<Stream> OpenInput(const std::string& path);

// Writes `text` to standard output at once, unbuffered: the DataError "cannot write standard
// output: REASON" when it cannot be written whole.
void WriteText(std::string_view text);

// Writes `bytes`, which are `what` ("a PNG image"), to standard output and flushes it; a
// DataError with the reason on failure. Binary data would garble a terminal, so when standard
// output is one, nothing is written and it is a DataError: "refusing to write a PNG image to a
// terminal; redirect standard output".
void WriteStdout(const std::vector<uint8_t>& bytes, std::string_view what);

}  // namespace tocklet::cli
