#include "foundation/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace vf {

namespace {
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a date-time
}

TDateTime UnixMsToLocalDateTime(int64_t aMs) {
  const time_t seconds = static_cast<time_t>(aMs >= 0 ? aMs / 1000 : (aMs - 999) / 1000);
  struct tm local;
  localtime_r(&seconds, &local);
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
