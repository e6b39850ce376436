/*
 * Moves bytes between callers and a vector, a registered span of memory or a C file. The typed
 * helpers split or assemble integers and go through ReadExact and WriteExact, which call the
 * subclass's ReadSome or WriteSome until the count is met, and throw when it cannot be. OpenStream
 * picks the subclass by URL prefix: a resource must be registered before it is opened, as its name
 * is looked up in a table, and other URLs are file paths.
 */
#include "tocklet/platform/stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace tocklet {

// A request for 0 bytes succeeds without touching the stream, even a closed one. With 3 bytes left
// and 4 asked, the first ReadSome gives 3, the next gives 0 and the call throws.
void Stream::ReadExact(void* dst, std::size_t n) {
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        const std::size_t got = ReadSome(out, n);
        // More than asked would mean bytes beyond dst were written: a broken stream, not data.
        if (got == 0 || got > n) throw StreamReadError();
        out += got;
        n -= got;
    }
}

void Stream::WriteExact(const void* src, std::size_t n) {
    const auto* in = static_cast<const uint8_t*>(src);
    while (n > 0) {
        const std::size_t put = WriteSome(in, n);
        // A claim of more than was offered cannot be true; trusting it would skip bytes.
        if (put == 0 || put > n) throw StreamWriteError();
        in += put;
        n -= put;
    }
}

uint8_t Stream::ReadU8() {
    uint8_t b;
    ReadExact(&b, 1);
    return b;
}

uint16_t Stream::ReadU16() {
    uint8_t b[2];
    ReadExact(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Stream::ReadU32() {
    uint8_t b[4];
    ReadExact(b, 4);
    // Each byte is widened before the shift: as a plain int, 0x80 << 24 would reach the sign bit.
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

void Stream::WriteU8(uint8_t v) {
    WriteExact(&v, 1);
}

void Stream::WriteU16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    WriteExact(b, 2);
}

void Stream::WriteU32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    WriteExact(b, 4);
}

// data_ is declared before limit_, so it is already filled when its size is read here. Raising the
// limit to that size keeps limit_ - pos_ in WriteSome from wrapping.
MemoryStream::MemoryStream(std::vector<uint8_t> data, std::size_t limit)
    : data_(std::move(data)), limit_(std::max(limit, data_.size())) {}

std::size_t MemoryStream::ReadSome(void* dst, std::size_t n) {
    if (closed_) return 0;
    std::size_t got = std::min(n, data_.size() - pos_);
    if (got > 0) std::memcpy(dst, data_.data() + pos_, got);
    pos_ += got;
    return got;
}

std::size_t MemoryStream::WriteSome(const void* src, std::size_t n) {
    if (closed_) return 0;
    // With limit 10, position 8 and 5 bytes offered, 2 are taken; WriteExact then offers 3, gets 0
    // and throws.
    std::size_t put = std::min(n, limit_ - pos_);
    if (put == 0) return 0;
    if (pos_ + put > data_.size()) data_.resize(pos_ + put);
    std::memcpy(data_.data() + pos_, src, put);
    pos_ += put;
    return put;
}

namespace {

// A read-only view of registered bytes.
class ResourceStream : public Stream {
  public:
    explicit ResourceStream(std::span<const uint8_t> data) : data_(data) {}
    std::size_t ReadSome(void* dst, std::size_t n) override {
        if (closed_) return 0;
        std::size_t got = std::min(n, data_.size() - pos_);
        if (got > 0) std::memcpy(dst, data_.data() + pos_, got);
        pos_ += got;
        return got;
    }
    std::size_t WriteSome(const void*, std::size_t) override { return 0; }
    void Close() override { closed_ = true; }
    std::optional<uint64_t> Remaining() const override { return closed_ ? 0 : data_.size() - pos_; }

  private:
    std::span<const uint8_t> data_;
    std::size_t pos_ = 0;
    bool closed_ = false;
};

class FileStream : public Stream {
  public:
    explicit FileStream(std::FILE* f) : f_(f) {}
    // The result of fclose is lost here, so a caller that must know whether its last bytes were
    // written calls Close first.
    ~FileStream() override {
        if (f_) std::fclose(f_);
    }
    std::size_t ReadSome(void* dst, std::size_t n) override {
        if (!f_) return 0;
        // Switching from writing to reading needs a positioning call in between.
        if (last_ == Op::Write) std::fseek(f_, 0, SEEK_CUR);
        last_ = Op::Read;
        return std::fread(dst, 1, n, f_);
    }
    std::size_t WriteSome(const void* src, std::size_t n) override {
        if (!f_) return 0;
        if (last_ == Op::Read) std::fseek(f_, 0, SEEK_CUR);
        last_ = Op::Write;
        return std::fwrite(src, 1, n, f_);
    }
    void Flush() override {
        if (f_ && std::fflush(f_) != 0) throw StreamWriteError();
    }
    std::optional<uint64_t> Remaining() const override {
        if (!f_) return 0;
        struct stat st;
        const long at = std::ftell(f_);
        if (::fstat(::fileno(f_), &st) != 0 || !S_ISREG(st.st_mode) || at < 0) return std::nullopt;
        const auto size = static_cast<uint64_t>(st.st_size), pos = static_cast<uint64_t>(at);
        // Bytes still in the write buffer count in ftell but not in st_size: 10 unflushed bytes in
        // a new file give size 0 and pos 10, and the test stops the subtraction from wrapping.
        return size > pos ? size - pos : 0;
    }
    void Close() override {
        if (!f_) return;
        // fclose reports the failure of writing out what was still buffered.
        bool ok = std::fclose(f_) == 0;
        // Cleared before the throw: fclose ends the FILE even when it fails, and the destructor
        // would otherwise close it again.
        f_ = nullptr;
        if (!ok) throw StreamWriteError();
    }

  private:
    enum class Op { None, Read, Write };
    std::FILE* f_;
    Op last_ = Op::None;
};

// Built on the first call, so initialisers of static objects elsewhere can register in whatever
// order they run. std::less<> lets find take a string_view without making a string.
std::map<std::string, std::span<const uint8_t>, std::less<>>& Resources() {
    static std::map<std::string, std::span<const uint8_t>, std::less<>> resources;
    return resources;
}

}  // namespace

void RegisterResource(std::string name, std::span<const uint8_t> data) {
    Resources()[std::move(name)] = data;
}

std::shared_ptr<Stream> OpenStream(std::string_view url, StreamMode mode) {
    if (url.starts_with(RESOURCE_SCHEME)) {
        if (mode != StreamMode::Read) return nullptr;
        auto& resources = Resources();
        auto it = resources.find(url.substr(RESOURCE_SCHEME.size()));
        if (it == resources.end()) return nullptr;
        return std::make_shared<ResourceStream>(it->second);
    }
    if (url.empty()) return nullptr;
    std::string path(url);
    // fopen accepts a directory for reading on this system; it is still no stream of bytes.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return nullptr;
    std::FILE* f = nullptr;
    switch (mode) {
        case StreamMode::Read:
            f = std::fopen(path.c_str(), "rb");
            break;
        case StreamMode::Write:
            f = std::fopen(path.c_str(), "wb");
            break;
        case StreamMode::ReadWrite:
            // "w+b" empties a file, so it is tried only after "r+b", which keeps the contents, has
            // failed.
            f = std::fopen(path.c_str(), "r+b");
            if (!f) f = std::fopen(path.c_str(), "w+b");
            break;
    }
    if (!f) return nullptr;
    return std::make_shared<FileStream>(f);
}

}  // namespace tocklet
