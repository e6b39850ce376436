// A calendar date and time of day: six plain integers with no time zone, no validation and no
// arithmetic.
//
// Guide:
// - Fields are public and any value is accepted, negative or out of range; every operation is
//   defined for such values (the text forms keep the sign and never cut long numbers).
// - Create takes the year first and the second last, unlike the field order.
// - now() reads the local wall-clock time once.
// - The text forms pad each field to two characters with "0" (PadLeft); a year is shown by its
//   last two (getdate) or three (todottedstring) characters.
// - The stream form is 24 bytes: hour, minute, second, day, month, year as 32-bit
//   little-endian integers, nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tocklet/platform/stream.h"

namespace tocklet {

class timestamp {
  public:
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;

    // A timestamp with the given fields, stored unchecked (note the order: year first).
    static timestamp Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                            int32_t second);

    // The current local date and time, all six fields taken from one reading of the clock (all
    // 0 if the clock cannot be converted to local time).
    static timestamp now();

    // getdate(), " - ", gettime(): for example "14/12/13 - 03:07:09 PM".
    std::u16string tostring() const;
    // Last 3 characters of the year, then month, day, hour (0..23), minute, second, joined by
    // ".": for example "013.12.14.15.07.09".
    std::u16string todottedstring() const;
    // Day "/" month "/" last 2 characters of the year: for example "14/12/13".
    std::u16string getdate() const;
    // 12-hour time with " AM" (hour 11 or less, negatives included) or " PM": the hour shown is
    // hour % 12 with the sign of hour, so 0 and 12 show as 00 and -1 as -1.
    std::u16string gettime() const;

    // Orders by year, month, day, hour, minute, second as signed integers: 1 when this one is
    // later at the first field that differs, -1 when earlier, 0 when all six are equal.
    int compare(const timestamp& other) const;

    // Writes the 24-byte form. Throws StreamWriteError when the stream refuses a byte; the
    // fields written before stay written.
    void write(Stream& s) const;
    // Reads the 24-byte form. Throws StreamReadError when the stream ends early.
    static timestamp read(Stream& s);

    bool operator==(const timestamp&) const = default;
};

// Prepends `pad` until `text` is at least n characters long; longer text is returned unchanged,
// never cut. A multi-character pad may overshoot n. An empty pad returns the text unchanged.
std::u16string PadLeft(std::u16string_view text, std::u16string_view pad, int n);

// As PadLeft, but appends the pad at the end.
std::u16string PadRight(std::u16string_view text, std::u16string_view pad, int n);

}  // namespace tocklet
