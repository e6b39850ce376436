#include "tocklet/tools/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>

namespace tocklet::cli {
namespace {

std::string Hex(unsigned char byte) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    return {'\\', 'x', DIGITS[byte >> 4], DIGITS[byte & 15]};
}

// The length of the valid UTF-8 sequence at the start of `s` (1..4), or 0 when it is not one:
// overlong forms, surrogates and code points past U+10FFFF are not.
std::size_t Utf8Length(std::string_view s, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Set by Run when the tool started with standard output closed. Descriptor 1 is then held on
// /dev/null, so that no file the tool opens takes its place and receives its output, and every
// write to standard output fails as it would have: with EBADF.
bool stdout_closed = false;

void HoldClosedStdout() {
    stdout_closed = ::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
    if (!stdout_closed) return;
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
}

// Writes all of `data` to standard output; the DataError "cannot write standard output: REASON"
// when that fails.
void WriteAllStdout(const void* data, std::size_t size) {
    if (stdout_closed) throw FileError("write", "-", EBADF);
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileError("write", "-", errno);
        done += static_cast<std::size_t>(n);
    }
}

// The buffer std::cout writes through while Run runs a tool, so that text a library leaves there
// is written as WriteAllStdout writes, and the failing write's own reason is kept for the check
// at exit (errno by then may say anything).
class StdoutBuffer : public std::streambuf {
  public:
    StdoutBuffer() { setp(buffer_, buffer_ + sizeof buffer_ - 1); }
    // Why a write failed, or 0.
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return Drain() ? traits_type::not_eof(c) : traits_type::eof();
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    bool Drain() {
        const char* data = pbase();
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_ - 1);
        if (size == 0) return error_ == 0;
        if (stdout_closed) error_ = EBADF;
        for (std::size_t done = 0; error_ == 0 && done < size;) {
            const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) error_ = n < 0 && errno != 0 ? errno : EIO;
            if (n > 0) done += static_cast<std::size_t>(n);
        }
        return error_ == 0;
    }

    char buffer_[4096];
    int error_ = 0;
};

// Puts a StdoutBuffer under std::cout for its lifetime.
class StdoutBufferInUse {
  public:
    StdoutBufferInUse() : old_(std::cout.rdbuf(&buffer_)) {}
    ~StdoutBufferInUse() {
        std::cout.flush();
        std::cout.rdbuf(old_);
        std::cout.clear();
    }
    StdoutBufferInUse(const StdoutBufferInUse&) = delete;
    StdoutBufferInUse& operator=(const StdoutBufferInUse&) = delete;
    int error() const { return buffer_.error(); }

  private:
    StdoutBuffer buffer_;
    std::streambuf* old_;
};

// True for a character a terminal shows as nothing while it changes how the text around it is
// shown or read: the format characters (Unicode category Cf: bidirectional embeddings, overrides
// and isolates, zero-width characters, the byte-order mark, the tags) and the line and paragraph
// separators, which would start a second line.
bool Invisible(char32_t c) {
    static constexpr struct {
        char32_t first, last;
    } RANGES[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& r : RANGES) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

// "\u{202e}": at least four hexadecimal digits.
std::string CodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "\\u{%04x}", static_cast<unsigned>(c));
    return text;
}

std::string Describe(const std::string& path, bool output) {
    if (IsStdio(path)) return output ? "standard output" : "standard input";
    return path;
}

// "tool: message" on standard error, escaped, as one line.
void Report(const std::string& tool, std::string_view message) {
    std::cerr << tool << ": " << Escape(message) << '\n';
}

// "tool sub": the command whose --help explains the usage that went wrong.
std::string Command(const CLI::App& app) {
    std::string command = app.get_name();
    for (const CLI::App* at = &app; !at->get_subcommands().empty();) {
        at = at->get_subcommands().front();
        command += " " + at->get_name();
    }
    return command;
}

// "info, measure or render".
std::string SubcommandList(CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* subcommand : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(subcommand->get_name());
    return JoinWithOr(names);
}

// The one line for a CLI11 parse error. A tool with subcommands gets a plain answer to a word
// that is none of them, where CLI11 would only say that a subcommand is required.
std::string UsageMessage(CLI::App& app, const CLI::ParseError& e) {
    const bool has_subcommands = !app.get_subcommands([](const CLI::App*) { return true; }).empty();
    if (has_subcommands && app.get_subcommands().empty()) {
        const std::vector<std::string> rest = app.remaining();
        if (!rest.empty() && !rest.front().starts_with('-')) {
            return "unknown subcommand '" + rest.front() + "': use " + SubcommandList(app) +
                   " (see " + app.get_name() + " --help)";
        }
        if (dynamic_cast<const CLI::RequiredError*>(&e) && rest.empty()) {
            return "a subcommand is required: " + SubcommandList(app) + " (see " + app.get_name() +
                   " --help)";
        }
    }
    // A mistyped option is named as such, also where CLI11 checks for missing arguments first
    // ("render --bogus" would otherwise say that FONT is required).
    const CLI::App* command = &app;
    while (!command->get_subcommands().empty())
        command = command->get_subcommands().front();
    if (dynamic_cast<const CLI::RequiredError*>(&e) || dynamic_cast<const CLI::ExtrasError*>(&e)) {
        for (const std::string& arg : command->remaining()) {
            if (arg.size() > 1 && arg.starts_with('-')) {
                return "unknown option '" + arg + "' (see " + Command(app) + " --help)";
            }
        }
    }
    return e.what() + std::string(" (see ") + Command(app) + " --help)";
}

}  // namespace

std::vector<int32_t> ParseInts(const std::string& text, std::size_t count, const char* option,
                               const char* shape) {
    std::vector<int32_t> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t v = 0;
        const char* first = part.data();
        const char* last = part.data() + part.size();
        if (first != last && *first == '+') ++first;
        const auto [ptr, ec] = std::from_chars(first, last, v);
        if (part.empty() || ec != std::errc() || ptr != last) break;
        values.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count ||
        std::count(text.begin(), text.end(), ',') + 1 != static_cast<std::ptrdiff_t>(count)) {
        throw UsageError(std::string(option) + " needs " + shape + " (whole numbers), not '" +
                         text + "'");
    }
    return values;
}

std::string JoinWithOr(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) list += i + 1 == items.size() ? " or " : ", ";
        list += items[i];
    }
    return list;
}

DataError FileError(std::string_view verb, const std::string& path, int error) {
    return DataError("cannot " + std::string(verb) + " " + Describe(path, verb == "write") + ": " +
                     (error ? std::strerror(error) : "unknown error"));
}

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) {
                out += Hex(lead);
            } else {
                out += static_cast<char>(lead);
            }
            text.remove_prefix(1);
            continue;
        }
        char32_t code = 0;
        const std::size_t length = Utf8Length(text, code);
        if (length == 0 || code <= 0x9F) {
            // Not UTF-8, or a C1 control, which some terminals obey as ESC + a letter.
            const std::size_t n = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < n; ++i)
                out += Hex(static_cast<unsigned char>(text[i]));
            text.remove_prefix(n);
        } else if (Invisible(code)) {
            out += CodePoint(code);
            text.remove_prefix(length);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

const char* Version() {
    return TOCKLET_VERSION;
}

void Configure(CLI::App& app, const std::string& name) {
    app.name(name);
    app.set_version_flag("--version", name + " " + Version(), "Print the version and exit");
}

int Run(CLI::App& app, const std::function<int()>& body) {
    const std::string tool = app.get_name();
    HoldClosedStdout();
    const StdoutBufferInUse buffer;
    try {
        const int status = body();
        // Anything a library left in the stream buffer goes out, and is checked, before exit.
        std::cout.flush();
        if (!std::cout) throw FileError("write", "-", buffer.error() != 0 ? buffer.error() : EIO);
        return status;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            // --help and --version: on standard output, checked like any other text.
            std::ostringstream out, err;
            const int status = app.exit(e, out, err);
            try {
                WriteText(out.str());
            } catch (const Failure& failure) {
                Report(tool, failure.what());
                return failure.status;
            }
            return status;
        }
        Report(tool, UsageMessage(app, e));
        return EXIT_USAGE;
    } catch (const Failure& failure) {
        Report(tool, failure.what());
        return failure.status;
    } catch (const std::bad_alloc&) {
        Report(tool, "out of memory");
        return EXIT_DATA;
    } catch (const std::exception& e) {
        Report(tool, e.what());
        return EXIT_DATA;
    }
}

CLI::Option* AddMaxPixels(CLI::App& app, uint64_t& max_pixels) {
    return app
        .add_option("--max-pixels", max_pixels,
                    "refuse any image of more than N pixels (width times height)")
        ->check(CLI::Range(uint64_t{1}, uint64_t{1} << 62))
        ->capture_default_str();
}

void CheckPixels(const std::string& name, int64_t width, int64_t height, uint64_t max_pixels) {
    const auto pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels <= max_pixels) return;
    throw DataError(name + " is " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                    " (" + std::to_string(pixels) + " pixels), over the limit of " +
                    std::to_string(max_pixels) + " pixels (--max-pixels)");
}

std::string FileUrl(const std::string& path) {
    return path.starts_with('/') ? path : "./" + path;
}

std::vector<uint8_t> ReadInput(const std::string& path, std::size_t limit) {
    return ReadInput(path, limit, limit);
}

std::vector<uint8_t> ReadInput(const std::string& path, std::size_t limit,
                               std::size_t stream_limit) {
    int fd = STDIN_FILENO;
    if (!IsStdio(path)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw FileError("open", path, errno);
    }
    std::vector<uint8_t> bytes;
    int error = 0;
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) error = EISDIR;
    // A regular file's size is known before it is read; of anything else, one byte past the
    // bound tells input at the bound from longer input.
    const bool regular = known && S_ISREG(st.st_mode);
    const std::size_t bound = regular ? limit : stream_limit;
    bool over = regular && static_cast<uint64_t>(st.st_size) > limit;
    if (regular && !over) bytes.reserve(static_cast<std::size_t>(st.st_size));
    while (error == 0 && !over) {
        uint8_t chunk[65536];
        const std::size_t want = std::min(sizeof chunk, bound + 1 - bytes.size());
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        over = bytes.size() > bound;
    }
    if (fd != STDIN_FILENO) ::close(fd);
    if (error) throw FileError("read", path, error);
    if (over) {
        std::string message =
            Describe(path, false) + " is over the limit of " + std::to_string(bound) + " bytes";
        if (stream_limit != limit && !regular) {
            message += " for input that is not a regular file (a regular file may have " +
                       std::to_string(limit) + ")";
        }
        throw DataError(message);
    }
    return bytes;
}

namespace {

// Standard input as a stream, read as the readers ask for it: what a reader refuses after its
// first bytes (a header over a limit, no image at all) costs no more than those bytes, however
// much a pipe or /dev/zero would go on giving. Reads go through a buffer as large as a file
// stream's, so that a reader taking a byte at a time costs no more read(2) calls from a pipe than
// from a file. Standard input stays open.
class StdinStream final : public Stream {
  public:
    std::size_t ReadSome(void* dst, std::size_t n) override {
        if (next_ == end_) {
            // A large read goes straight to its destination.
            if (n >= sizeof buffer_) return Read(dst, n);
            next_ = 0;
            end_ = Read(buffer_, sizeof buffer_);
        }
        const std::size_t got = std::min(n, end_ - next_);
        std::memcpy(dst, buffer_ + next_, got);
        next_ += got;
        return got;
    }
    std::size_t WriteSome(const void*, std::size_t) override { return 0; }
    std::optional<uint64_t> Remaining() const override {
        struct stat st;
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode) || at < 0) return std::nullopt;
        const auto size = static_cast<uint64_t>(st.st_size), pos = static_cast<uint64_t>(at);
        return (size > pos ? size - pos : 0) + (end_ - next_);
    }

  private:
    static std::size_t Read(void* dst, std::size_t n) {
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, dst, n);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw FileError("read", "-", errno);
        }
    }

    uint8_t buffer_[BUFSIZ];
    std::size_t next_ = 0, end_ = 0;
};

}  // namespace

std::shared_ptr<Stream> OpenInput(const std::string& path) {
    if (IsStdio(path)) {
        struct stat st;
        if (::fstat(STDIN_FILENO, &st) != 0) throw FileError("read", path, errno);
        if (S_ISDIR(st.st_mode)) throw FileError("read", path, EISDIR);
        return std::make_shared<StdinStream>();
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw FileError("open", path, errno);
    if (S_ISDIR(st.st_mode)) throw FileError("read", path, EISDIR);
    errno = 0;
    std::shared_ptr<Stream> stream = OpenStream(FileUrl(path), StreamMode::Read);
    if (!stream) throw FileError("open", path, errno);
    return stream;
}

void WriteText(std::string_view text) {
    WriteAllStdout(text.data(), text.size());
}

void WriteStdout(const std::vector<uint8_t>& bytes, std::string_view what) {
    if (::isatty(STDOUT_FILENO)) {
        throw DataError("refusing to write " + std::string(what) +
                        " to a terminal; redirect standard output");
    }
    WriteAllStdout(bytes.data(), bytes.size());
    if (::fsync(STDOUT_FILENO) != 0 && errno != EINVAL && errno != EROFS) {
        throw FileError("write", "-", errno);
    }
}

}  // namespace tocklet::cli
