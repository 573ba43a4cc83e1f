// Date-time values: days since 30 December 1899 as a double, the fraction
// being the time of day, in local time unless a name says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vf {

using TDateTime = double;

// The current local date-time, to the millisecond.
TDateTime NowDateTime();

// Local date-time of a moment given in milliseconds since 1970 (UTC).
TDateTime UnixMsToLocalDateTime(int64_t aMs);

// Formats with the tokens yyyy, mm, dd, hh, nn, ss and zzz; every other
// character is copied.
std::string FormatDateTime(std::string_view aFormat, TDateTime aValue);

// A date with aDateSeparator between year, month and day (1 to 4 digits
// each), optionally a blank and a time hh:nn:ss, blanks around ignored: the
// date-time, false for anything else or a day that does not exist. With
// aTextAfterTime, anything after a blank behind the time (a time zone) is
// passed over.
bool TryTextToDateTime(std::string_view aText, char aDateSeparator, bool aTextAfterTime, TDateTime& aValue);

}  // namespace vf
