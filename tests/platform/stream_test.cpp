/*
 * Checks the stream contract: integers are stored low byte first, a read or write that cannot be
 * done in full throws StreamReadError or StreamWriteError, and OpenStream answers null for what it
 * cannot open. MemoryStream serves the tests of layout, limits and closing, while Overclaiming
 * feeds false counts to the exact operations. Files, devices and registered resources are reached
 * through OpenStream. What was written to a memory stream is read back only after seeking to 0.
 */
#include "tocklet/platform/stream.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace tocklet {
namespace {

TEST(StreamTest, IntegersAreLittleEndianByteByByte) {
    MemoryStream s;
    s.WriteU8(0xAB);
    s.WriteU16(0x1234);
    // In two's complement -2 is 0xFFFFFFFE, hence FE first and then three FF bytes.
    s.WriteI32(-2);
    s.WriteU32(0x746E6F67);
    const std::vector<uint8_t> expected = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF,
                                           0xFF, 0x67, 0x6F, 0x6E, 0x74};
    EXPECT_EQ(s.data(), expected);
    s.Seek(0);
    EXPECT_EQ(s.ReadU8(), 0xAB);
    EXPECT_EQ(s.ReadU16(), 0x1234);
    EXPECT_EQ(s.ReadI32(), -2);
    EXPECT_EQ(s.ReadU32(), 0x746E6F67u);
}

TEST(StreamTest, ShortReadThrowsTheStreamReadError) {
    // One byte fewer than ReadU32 needs.
    MemoryStream s({1, 2, 3});
    try {
        s.ReadU32();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error reading from stream");
    }
    // The bytes that were there are consumed.
    EXPECT_EQ(s.position(), 3u);
}

TEST(StreamTest, WriteBeyondTheLimitThrowsAndKeepsWhatFit) {
    // With a limit of 6 the first integer fills bytes 0 to 3, and only the low two bytes of the
    // second, 8 and 0, still fit.
    MemoryStream s({}, 6);
    s.WriteI32(7);
    try {
        s.WriteI32(8);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error writing to stream");
    }
    EXPECT_EQ(s.data().size(), 6u);
    EXPECT_EQ(s.data()[4], 8);
}

// A stream whose raw operations claim `extra` bytes more than they were given room for, as a
// buggy subclass might; it copies only what fits.
class Overclaiming : public Stream {
  public:
    explicit Overclaiming(std::size_t extra) : extra_(extra) {}
    // Fills no more than the n bytes it was given, so only the returned count is false.
    std::size_t ReadSome(void* dst, std::size_t n) override {
        std::memset(dst, 'r', n);
        return n + extra_;
    }
    std::size_t WriteSome(const void*, std::size_t n) override { return n + extra_; }

  private:
    std::size_t extra_;
};

TEST(StreamTest, ACallbackClaimingMoreThanAskedIsAnError) {
    // One excess is the smallest possible, the other far larger than the buffer. Subtracting a
    // claimed 5 from the 4 bytes wanted would wrap an unsigned count round to a huge number, so
    // the claim has to be rejected before it is used.
    for (const std::size_t extra : {std::size_t{1}, std::size_t{1} << 40}) {
        SCOPED_TRACE(extra);
        Overclaiming s(extra);
        // Beyond the 4 bytes asked for lies a guard the stream must not be believed to fill.
        uint8_t buf[8] = {};
        EXPECT_THROW(s.ReadExact(buf, 4), StreamReadError);
        EXPECT_THROW(s.ReadU32(), StreamReadError);
        EXPECT_THROW(s.WriteExact(buf, 4), StreamWriteError);
        EXPECT_THROW(s.WriteU16(7), StreamWriteError);
    }
    // Claiming exactly what was asked is fine.
    Overclaiming honest(0);
    EXPECT_EQ(honest.ReadU8(), 'r');
    EXPECT_NO_THROW(honest.WriteU32(1));
}

TEST(StreamTest, ClosedStreamNeitherReadsNorWrites) {
    MemoryStream s({1, 2, 3, 4});
    s.Close();
    // Four unread bytes remain, so it is the closing that makes this fail, not the end of the
    // data.
    EXPECT_THROW(s.ReadU8(), StreamReadError);
    EXPECT_THROW(s.WriteU8(1), StreamWriteError);
}

TEST(StreamTest, FilesOpenForWritingReadingAndBoth) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const auto path = (std::filesystem::temp_directory_path() /
                       ("tocklet_stream_test_" + std::to_string(getpid()) + ".bin"))
                          .string();
    {
        auto w = OpenStream(path, StreamMode::Write);
        ASSERT_NE(w, nullptr);
        w->WriteI32(123456);
        w->WriteU16(7);
        // Closed before the file is opened again, so that buffered bytes have reached it.
        w->Close();
    }
    {
        auto rw = OpenStream(path, StreamMode::ReadWrite);
        ASSERT_NE(rw, nullptr);
        // Reading the integer leaves the position at 4, so the write that follows directly lands
        // on the two bytes of the 7.
        EXPECT_EQ(rw->ReadI32(), 123456);
        rw->WriteU16(9);  // overwrites the 7
        rw->Close();
    }
    auto r = OpenStream(path, StreamMode::Read);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ReadI32(), 123456);
    EXPECT_EQ(r->ReadU16(), 9);
    // The file still ends after 6 bytes: opening for both neither emptied it nor made the write
    // append.
    EXPECT_THROW(r->ReadU8(), StreamReadError);
    r->Close();
    std::filesystem::remove(path);
}

TEST(StreamTest, AFileThatCannotTakeTheBytesFailsOnCloseAtTheLatest) {
    // /dev/full accepts the buffered bytes and refuses them when they are written out.
    auto s = OpenStream("/dev/full", StreamMode::Write);
    ASSERT_NE(s, nullptr);
    s->WriteI32(1);
    // Close must report a failed flush, since the write before it is expected to succeed.
    EXPECT_THROW(s->Close(), StreamWriteError);
}

// What is left to read is known of memory, built-in data and regular files, not of a device.
TEST(StreamTest, RemainingIsKnownWhereTheLengthIs) {
    auto memory = std::make_shared<MemoryStream>(std::vector<uint8_t>{1, 2, 3, 4, 5});
    memory->ReadU16();
    // Five bytes less the two just read.
    EXPECT_EQ(memory->Remaining(), 3u);
    static const uint8_t DATA[] = {9, 8, 7};
    RegisterResource("remaining_test", DATA);
    auto resource = OpenStream("res:remaining_test", StreamMode::Read);
    resource->ReadU8();
    EXPECT_EQ(resource->Remaining(), 2u);
    const auto path = std::filesystem::temp_directory_path() / "tocklet_remaining_test";
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before it is opened for reading.
    std::ofstream(path, std::ios::binary) << "0123456789";
    auto file = OpenStream(path.string(), StreamMode::Read);
    file->ReadU32();
    EXPECT_EQ(file->Remaining(), 6u);
    file->Close();
    std::filesystem::remove(path);
    auto device = OpenStream("/dev/zero", StreamMode::Read);
    ASSERT_NE(device, nullptr);
    // No value means the length is unknown, which a caller must keep apart from 0 bytes left.
    EXPECT_EQ(device->Remaining(), std::nullopt);
}

TEST(StreamTest, UrlsThatCannotBeOpenedGiveNone) {
    EXPECT_EQ(OpenStream("/no/such/dir/file.bin", StreamMode::Read), nullptr);
    // Writing does not create missing directories.
    EXPECT_EQ(OpenStream("/no/such/dir/file.bin", StreamMode::Write), nullptr);
    EXPECT_EQ(OpenStream("", StreamMode::Read), nullptr);
    // A directory exists and yet is refused, so existence alone is not enough.
    EXPECT_EQ(OpenStream(std::filesystem::temp_directory_path().string(), StreamMode::Read),
              nullptr);
    EXPECT_EQ(OpenStream("res:never/registered", StreamMode::Read), nullptr);
}

TEST(StreamTest, ResourcesOpenByNameForReadingOnly) {
    // The integer 5 in little-endian order, then a single byte 9.
    static const uint8_t BYTES[] = {5, 0, 0, 0, 9};
    RegisterResource("test/five.bin", BYTES);
    auto s = OpenStream("res:test/five.bin", StreamMode::Read);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ReadI32(), 5);
    EXPECT_EQ(s->ReadU8(), 9);
    EXPECT_THROW(s->ReadU8(), StreamReadError);
    // Each opening starts at the beginning.
    EXPECT_EQ(OpenStream("res:test/five.bin", StreamMode::Read)->ReadI32(), 5);
    // Even a registered name gives null, not an exception, when asked for writing.
    EXPECT_EQ(OpenStream("res:test/five.bin", StreamMode::Write), nullptr);
}

}  // namespace
}  // namespace tocklet
