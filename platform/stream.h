// Byte streams: files, memory and data built into the executable, opened by URL.
//
// Every integer in the program's byte formats is little-endian; the typed reads and writes here
// assemble and split them byte by byte, so the host's byte order never matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tocklet {

// Thrown when a stream ends (or is closed) before an exact read is satisfied.
class StreamReadError : public std::runtime_error {
  public:
    StreamReadError() : std::runtime_error("Error reading from stream") {}
};

// Thrown when a stream refuses (part of) an exact write. Streams that know why (files, see
// platform/file_writer.h) throw a subclass whose message gives the reason.
class StreamWriteError : public std::runtime_error {
  public:
    StreamWriteError() : std::runtime_error("Error writing to stream") {}

  protected:
    explicit StreamWriteError(const std::string& message) : std::runtime_error(message) {}
};

enum class StreamMode { Read, Write, ReadWrite };

// A sequential byte stream. Subclasses supply the three raw operations; the typed helpers are
// shared. A closed stream reads nothing and accepts nothing.
class Stream {
  public:
    virtual ~Stream() = default;
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads up to n bytes into dst; returns how many were read (0 at the end or when closed).
    virtual std::size_t ReadSome(void* dst, std::size_t n) = 0;
    // Writes up to n bytes from src; returns how many were accepted.
    virtual std::size_t WriteSome(const void* src, std::size_t n) = 0;
    // Pushes buffered bytes to their destination. Throws StreamWriteError if that fails.
    virtual void Flush() {}
    // Releases the underlying resource; later reads and writes fail. Closing twice is harmless.
    virtual void Close() {}
    // How many bytes are left to read, where the stream knows: memory, built-in data, a regular
    // file. None for a pipe or a device, whose end is only found by reading it.
    virtual std::optional<uint64_t> Remaining() const { return std::nullopt; }

    // Reads exactly n bytes or throws StreamReadError (bytes read before the end are consumed).
    // A ReadSome that claims more bytes than asked is a broken stream: StreamReadError too.
    void ReadExact(void* dst, std::size_t n);
    // Writes exactly n bytes or throws StreamWriteError (bytes accepted before stay written).
    // A WriteSome that claims more bytes than offered is a StreamWriteError too.
    void WriteExact(const void* src, std::size_t n);

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }

    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
};

// A stream over a growable byte vector with one position for reading and writing. Writes past
// the end extend the data, up to `limit` bytes in all; a write beyond the limit is cut short.
class MemoryStream : public Stream {
  public:
    explicit MemoryStream(std::vector<uint8_t> data = {},
                          std::size_t limit = std::numeric_limits<std::size_t>::max());

    std::size_t ReadSome(void* dst, std::size_t n) override;
    std::size_t WriteSome(const void* src, std::size_t n) override;
    void Close() override { closed_ = true; }
    std::optional<uint64_t> Remaining() const override { return closed_ ? 0 : data_.size() - pos_; }

    const std::vector<uint8_t>& data() const { return data_; }
    std::size_t position() const { return pos_; }
    // Moves the position; a position past the end is clamped to the end.
    void Seek(std::size_t pos) { pos_ = pos < data_.size() ? pos : data_.size(); }
    bool closed() const { return closed_; }

  private:
    std::vector<uint8_t> data_;
    std::size_t limit_;
    std::size_t pos_ = 0;
    bool closed_ = false;
};

// URL scheme of data built into the executable: "res:" followed by the registered name.
inline constexpr std::string_view RESOURCE_SCHEME = "res:";

// Makes `data` readable as "res:<name>". The bytes are not copied: they must outlive the
// program (static arrays compiled in). Registering a name again replaces the earlier data.
void RegisterResource(std::string name, std::span<const uint8_t> data);

// Opens a file path or a "res:" URL. Resources open for reading only. Write creates or
// truncates the file; ReadWrite opens an existing file, or creates it. Returns nullptr when the
// URL cannot be opened.
std::shared_ptr<Stream> OpenStream(std::string_view url, StreamMode mode);

}  // namespace tocklet
