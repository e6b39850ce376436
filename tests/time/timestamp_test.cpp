#include "tocklet/time/timestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

// Readable failure messages: gtest prints u16string as code units otherwise.
std::string U8(const std::u16string& text) {
    return TextToUtf8(text);
}

struct TextCase {
    int32_t year, month, day, hour, minute, second;
    const char* date;
    const char* time;
    const char* full;
    const char* dotted;
};

TEST(TimestampTest, TextFormsOfWorkedExamplesAndEdges) {
    const TextCase cases[] = {
        {2013, 12, 14, 15, 7, 9, "14/12/13", "03:07:09 PM", "14/12/13 - 03:07:09 PM",
         "013.12.14.15.07.09"},
        {2013, 1, 2, 0, 30, 0, "02/01/13", "00:30:00 AM", "02/01/13 - 00:30:00 AM",
         "013.01.02.00.30.00"},
        {2013, 1, 2, 12, 0, 0, "02/01/13", "00:00:00 PM", "02/01/13 - 00:00:00 PM",
         "013.01.02.12.00.00"},
        {0, 0, 0, 0, 0, 0, "00/00/0", "00:00:00 AM", "00/00/0 - 00:00:00 AM", "0.00.00.00.00.00"},
        // The year is never widened.
        {5, 3, 4, 1, 2, 3, "04/03/5", "01:02:03 AM", "04/03/5 - 01:02:03 AM", "5.03.04.01.02.03"},
        // Negative fields keep their sign; the hour's remainder keeps it too, and counts as AM.
        {2013, 1, 2, -1, -5, 0, "02/01/13", "-1:-5:00 AM", "02/01/13 - -1:-5:00 AM",
         "013.01.02.-1.-5.00"},
        {-7, -1, -12, -13, 0, 0, "-12/-1/-7", "-1:00:00 AM", "-12/-1/-7 - -1:00:00 AM",
         "-7.-1.-12.-13.00.00"},
        // 23 is 11 PM in 12-hour form but stays 23 in the dotted form; 13 gives 01.
        {2013, 1, 2, 23, 59, 59, "02/01/13", "11:59:59 PM", "02/01/13 - 11:59:59 PM",
         "013.01.02.23.59.59"},
        {2013, 1, 2, 13, 0, 0, "02/01/13", "01:00:00 PM", "02/01/13 - 01:00:00 PM",
         "013.01.02.13.00.00"},
        // Long values are never cut, except the year, which keeps its last characters.
        {123456, 1, 2, 100, 123, 61, "02/01/56", "04:123:61 PM", "02/01/56 - 04:123:61 PM",
         "456.01.02.100.123.61"},
        {-2013, 1, 2, 3, 4, 5, "02/01/13", "03:04:05 AM", "02/01/13 - 03:04:05 AM",
         "013.01.02.03.04.05"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "," << c.month << "," << c.day << "," << c.hour
                                        << "," << c.minute << "," << c.second);
        const timestamp t = timestamp::Create(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(U8(t.getdate()), c.date);
        EXPECT_EQ(U8(t.gettime()), c.time);
        EXPECT_EQ(U8(t.tostring()), c.full);
        EXPECT_EQ(U8(t.todottedstring()), c.dotted);
    }
}

TEST(TimestampTest, DefaultIsAllZeroAndCreateTakesYearFirst) {
    EXPECT_EQ(timestamp{}, timestamp::Create(0, 0, 0, 0, 0, 0));
    const timestamp t = timestamp::Create(2013, 12, 14, 15, 7, 9);
    EXPECT_EQ(t.year, 2013);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 14);
    EXPECT_EQ(t.hour, 15);
    EXPECT_EQ(t.minute, 7);
    EXPECT_EQ(t.second, 9);
}

TEST(TimestampTest, CompareDecidesAtTheFirstDifferingFieldFromYearDown) {
    const timestamp base = timestamp::Create(2013, 6, 15, 12, 30, 30);
    const timestamp copy = base;
    EXPECT_EQ(copy.compare(base), 0);
    struct Case {
        timestamp later;
        const char* what;
    };
    // Each later value is greater in one field and smaller in every field after it.
    const Case cases[] = {
        {timestamp::Create(2014, 1, 1, 0, 0, 0), "year"},
        {timestamp::Create(2013, 7, 1, 0, 0, 0), "month"},
        {timestamp::Create(2013, 6, 16, 0, 0, 0), "day"},
        {timestamp::Create(2013, 6, 15, 13, 0, 0), "hour"},
        {timestamp::Create(2013, 6, 15, 12, 31, 0), "minute"},
        {timestamp::Create(2013, 6, 15, 12, 30, 31), "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.later.compare(base), 1);
        EXPECT_EQ(base.compare(c.later), -1);
    }
    // Fields compare as signed integers: year -1 is before year 0.
    EXPECT_EQ(timestamp::Create(-1, 12, 31, 23, 59, 59).compare(timestamp{}), -1);
}

TEST(TimestampTest, StreamFormIsSixLittleEndianIntsInFieldOrder) {
    const timestamp t = timestamp::Create(2013, 12, 14, 15, -2, 0x01020304);
    MemoryStream s;
    t.write(s);
    const std::vector<uint8_t> expected = {
        15,   0,    0,    0,     // hour
        0xFE, 0xFF, 0xFF, 0xFF,  // minute -2
        4,    3,    2,    1,     // second
        14,   0,    0,    0,     // day
        12,   0,    0,    0,     // month
        0xDD, 0x07, 0,    0,     // year 2013
    };
    EXPECT_EQ(s.data(), expected);
    s.Seek(0);
    EXPECT_EQ(timestamp::read(s), t);
    EXPECT_EQ(s.position(), 24u);
}

TEST(TimestampTest, ShortStreamFailsToRead) {
    MemoryStream s(std::vector<uint8_t>(23, 1));
    try {
        timestamp::read(s);
        FAIL() << "no exception";
    } catch (const StreamReadError& e) {
        EXPECT_STREQ(e.what(), "Error reading from stream");
    }
}

TEST(TimestampTest, RefusedWriteFailsAndKeepsWhatWasWritten) {
    MemoryStream s({}, 10);
    try {
        timestamp::Create(2013, 12, 14, 15, 7, 9).write(s);
        FAIL() << "no exception";
    } catch (const StreamWriteError& e) {
        EXPECT_STREQ(e.what(), "Error writing to stream");
    }
    const std::vector<uint8_t> kept = {15, 0, 0, 0, 7, 0, 0, 0, 9, 0};
    EXPECT_EQ(s.data(), kept);
}

TEST(TimestampTest, NowMatchesTheLocalClock) {
    // A zone far from UTC, so that a reading in universal time cannot pass for local time.
    const char* old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    setenv("TZ", "XYZ-5:30", 1);
    tzset();
    // Take the clock before and after; now() must equal the local time of one of the seconds in
    // between (the test runs across a second boundary only rarely, and this allows it).
    const std::time_t before = std::time(nullptr);
    const timestamp t = timestamp::now();
    const std::time_t after = std::time(nullptr);
    bool matched = false;
    for (std::time_t s = before; s <= after && !matched; ++s) {
        std::tm tm{};
        ASSERT_NE(localtime_r(&s, &tm), nullptr);
        matched = t == timestamp::Create(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                         tm.tm_min, tm.tm_sec);
    }
    EXPECT_TRUE(matched) << U8(t.todottedstring());
    if (old_tz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(PadTest, GrowsToTheMinimumAndNeverCuts) {
    struct Case {
        const char16_t* text;
        const char16_t* pad;
        int n;
        const char16_t* left;
        const char16_t* right;
    };
    const Case cases[] = {
        {u"7", u"0", 2, u"07", u"70"},        {u"", u"0", 2, u"00", u"00"},
        {u"123", u"0", 2, u"123", u"123"},    {u"12", u"0", 2, u"12", u"12"},
        {u"7", u"ab", 4, u"abab7", u"7abab"},  // a long pad may overshoot
        {u"7", u"0", 0, u"7", u"7"},          {u"7", u"0", -3, u"7", u"7"},
        {u"7", u"", 5, u"7", u"7"},  // an empty pad cannot grow the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text) + " pad '" + U8(c.pad) + "' n=" + std::to_string(c.n));
        EXPECT_EQ(U8(PadLeft(c.text, c.pad, c.n)), U8(c.left));
        EXPECT_EQ(U8(PadRight(c.text, c.pad, c.n)), U8(c.right));
    }
}

}  // namespace
}  // namespace tocklet
