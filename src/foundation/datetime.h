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

}  // namespace vf
