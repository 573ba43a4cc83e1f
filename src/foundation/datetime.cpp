/*
 * Converts between day counts, text and Unix milliseconds. The scale is linear even before
 * 1899-12-30: the time of day is always added to the day, so -0.25 means 18:00 on 1899-12-29 for
 * parsing and formatting alike. Only the conversion from Unix milliseconds, which NowDateTime also
 * goes through, applies the local offset; parsing and formatting take values as they are. No state
 * is kept between calls.
 */
#include "foundation/datetime.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

namespace vf {

namespace {
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a date-time

std::string_view TrimBlanks(std::string_view aText) {
  size_t b = 0, e = aText.size();
  while (b < e && static_cast<unsigned char>(aText[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(aText[e - 1]) <= ' ') --e;
  return aText.substr(b, e - b);
}

// Days since 30 December 1899 of a proleptic Gregorian date.
int64_t DaysSince1899(int64_t aYear, int64_t aMonth, int64_t aDay) {
  // Counting years from March puts a leap day last in its year, so the month formula needs no leap
  // test. 1970-01-01 becomes year 1969 with era 4, doy 306 and doe 135080, which gives 25569.
  aYear -= aMonth <= 2;
  const int64_t era = (aYear >= 0 ? aYear : aYear - 399) / 400;
  const int64_t yoe = aYear - era * 400;
  const int64_t doy = (153 * (aMonth + (aMonth > 2 ? -3 : 9)) + 2) / 5 + aDay - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 25569: 1970-01-01 counted from 1899-12-30
}

bool IsLeapYear(int64_t aYear) { return (aYear % 4 == 0 && aYear % 100 != 0) || aYear % 400 == 0; }

// Numbers separated by aSeparator, each 1 to 4 digits.
bool SplitNumbers(std::string_view aText, char aSeparator, std::array<int64_t, 3>& aParts) {
  size_t part = 0, start = 0;
  // Runs one step past the end so that the last number is closed like the others. "2024-05" yields
  // two parts and fails the final count; "1--2" fails on its empty part.
  for (size_t i = 0; i <= aText.size(); ++i) {
    if (i < aText.size() && aText[i] != aSeparator) continue;
    if (part >= aParts.size()) return false;
    const std::string_view digits = aText.substr(start, i - start);
    if (digits.empty() || digits.size() > 4) return false;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), aParts[part], 10);
    // from_chars stops at the first character it cannot use, so comparing end is what rejects
    // "12x".
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    ++part;
    start = i + 1;
  }
  return part == aParts.size();
}
}  // namespace

bool TryTextToDateTime(std::string_view aText, char aDateSeparator, bool aTextAfterTime, TDateTime& aValue) {
  const std::string_view t = TrimBlanks(aText);
  const size_t blank = t.find(' ');
  // Zero-filled, so a text without a time means midnight.
  std::array<int64_t, 3> date{}, time{};
  if (!SplitNumbers(t.substr(0, blank), aDateSeparator, date)) return false;
  if (blank != std::string_view::npos) {
    std::string_view rest = TrimBlanks(t.substr(blank));
    if (aTextAfterTime) rest = rest.substr(0, rest.find(' '));
    if (!SplitNumbers(rest, ':', time)) return false;
  }
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int64_t year = date[0], month = date[1], day = date[2];
  // The month must be checked before it indexes kDays. On false, aValue is left untouched.
  if (!(year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
        day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0) && time[0] < 24 && time[1] < 60 &&
        time[2] < 60))
    return false;
  aValue = static_cast<double>(DaysSince1899(year, month, day)) +
           static_cast<double>(time[0] * 3600 + time[1] * 60 + time[2]) / 86400.0;
  return true;
}

TDateTime UnixMsToLocalDateTime(int64_t aMs) {
  // Integer division truncates toward zero, so moments before 1970 are shifted to round down: -1
  // ms gives second -1, not 0.
  const time_t seconds = static_cast<time_t>(aMs >= 0 ? aMs / 1000 : (aMs - 999) / 1000);
  struct tm local;
  localtime_r(&seconds, &local);
  // This is the offset in force at that moment, so summer and winter dates can get different ones.
  const int64_t offset = local.tm_gmtoff;
  return kUnixEpochDays + static_cast<double>(aMs + offset * 1000) / 86400000.0;
}

TDateTime NowDateTime() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return UnixMsToLocalDateTime(ms);
}

std::string FormatDateTime(std::string_view aFormat, TDateTime aValue) {
  // Whole milliseconds since the epoch of the date-time values.
  const int64_t totalMs = static_cast<int64_t>(std::llround(aValue * 86400000.0));
  int64_t days = totalMs / 86400000;
  int64_t msOfDay = totalMs % 86400000;
  // Borrowing a day keeps the time of day from 0 to 86399999. For -0.25 the remainder -21600000
  // becomes 64800000, or 18:00, on day -1.
  if (msOfDay < 0) {
    msOfDay += 86400000;
    --days;
  }
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  int64_t z = days - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so 10 and 11 are January and February of the next civil year.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

  auto pad = [](int64_t v, int width) {
    std::string s = std::to_string(v);
    return std::string(s.size() < static_cast<size_t>(width) ? width - s.size() : 0, '0') + s;
  };
  std::string out;
  for (size_t i = 0; i < aFormat.size();) {
    // Near the end substr returns fewer characters and cannot match, so an incomplete token such
    // as "yyy" is copied as it stands.
    auto at = [&](std::string_view token) { return aFormat.substr(i, token.size()) == token; };
    if (at("yyyy")) {
      out += pad(year, 4);
      i += 4;
    } else if (at("zzz")) {
      out += pad(msOfDay % 1000, 3);
      i += 3;
    } else if (at("mm")) {
      out += pad(month, 2);
      i += 2;
    } else if (at("dd")) {
      out += pad(day, 2);
      i += 2;
    } else if (at("hh")) {
      out += pad(msOfDay / 3600000, 2);
      i += 2;
    } else if (at("nn")) {
      out += pad(msOfDay / 60000 % 60, 2);
      i += 2;
    } else if (at("ss")) {
      out += pad(msOfDay / 1000 % 60, 2);
      i += 2;
    } else {
      out += aFormat[i++];
    }
  }
  return out;
}

}  // namespace vf
