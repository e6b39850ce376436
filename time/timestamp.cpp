#include "tocklet/time/timestamp.h"

#include <ctime>

#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// The field as text, widened with "0" to two characters (longer text stays whole).
std::u16string TwoDigits(int32_t value) {
    return PadLeft(IntToText(value), u"0", 2);
}

// The final k characters of the text, or all of it when it is shorter.
std::u16string LastChars(const std::u16string& text, std::size_t k) {
    return text.size() <= k ? text : text.substr(text.size() - k);
}

// One field of the broken-down time, through the formatter and the decimal parser.
int32_t FormatField(const std::tm& broken_down, const char* pattern) {
    char buffer[256];
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &broken_down);
    return TextToInt(BytesToText(std::string_view(buffer, length)));
}

}  // namespace

timestamp timestamp::Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                            int32_t second) {
    timestamp t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

timestamp timestamp::now() {
    timestamp t;
    const std::time_t seconds = std::time(nullptr);
    std::tm broken_down{};
    if (localtime_r(&seconds, &broken_down) == nullptr) return t;
    t.day = FormatField(broken_down, "%d");
    t.month = FormatField(broken_down, "%m");
    t.year = FormatField(broken_down, "%Y");
    t.hour = FormatField(broken_down, "%H");
    t.minute = FormatField(broken_down, "%M");
    t.second = FormatField(broken_down, "%S");
    return t;
}

std::u16string timestamp::tostring() const {
    return getdate() + u" - " + gettime();
}

std::u16string timestamp::todottedstring() const {
    return LastChars(IntToText(year), 3) + u"." + TwoDigits(month) + u"." + TwoDigits(day) + u"." +
           TwoDigits(hour) + u"." + TwoDigits(minute) + u"." + TwoDigits(second);
}

std::u16string timestamp::getdate() const {
    return TwoDigits(day) + u"/" + TwoDigits(month) + u"/" + LastChars(IntToText(year), 2);
}

std::u16string timestamp::gettime() const {
    // C++ remainder truncates, so it keeps the sign of the hour (-1 % 12 is -1).
    return TwoDigits(hour % 12) + u":" + TwoDigits(minute) + u":" + TwoDigits(second) +
           (hour <= 11 ? u" AM" : u" PM");
}

int timestamp::compare(const timestamp& other) const {
    const int32_t mine[] = {year, month, day, hour, minute, second};
    const int32_t theirs[] = {other.year, other.month,  other.day,
                              other.hour, other.minute, other.second};
    for (int i = 0; i < 6; ++i) {
        if (mine[i] != theirs[i]) return mine[i] > theirs[i] ? 1 : -1;
    }
    return 0;
}

void timestamp::write(Stream& s) const {
    s.WriteI32(hour);
    s.WriteI32(minute);
    s.WriteI32(second);
    s.WriteI32(day);
    s.WriteI32(month);
    s.WriteI32(year);
}

timestamp timestamp::read(Stream& s) {
    timestamp t;
    t.hour = s.ReadI32();
    t.minute = s.ReadI32();
    t.second = s.ReadI32();
    t.day = s.ReadI32();
    t.month = s.ReadI32();
    t.year = s.ReadI32();
    return t;
}

std::u16string PadLeft(std::u16string_view text, std::u16string_view pad, int n) {
    std::u16string out(text);
    // An empty pad could never lengthen the text; without this check the loop would not end.
    if (pad.empty()) return out;
    while (out.size() < static_cast<std::size_t>(n < 0 ? 0 : n))
        out.insert(0, pad);
    return out;
}

std::u16string PadRight(std::u16string_view text, std::u16string_view pad, int n) {
    std::u16string out(text);
    if (pad.empty()) return out;
    while (out.size() < static_cast<std::size_t>(n < 0 ? 0 : n))
        out.append(pad);
    return out;
}

}  // namespace tocklet
