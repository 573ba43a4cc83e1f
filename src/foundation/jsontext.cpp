#include "foundation/jsontext.h"

#include <cstdio>

#include "foundation/textconv.h"

namespace vf {

std::string JsonAsciiString(const std::string& aText) {
  std::string out = "\"";
  for (char16_t unit : Utf8ToUtf16(aText)) {
    if (unit == u'"' || unit == u'\\') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit < 0x20 || unit > 0x7E) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
      out += buf;
    } else {
      out += static_cast<char>(unit);
    }
  }
  return out + "\"";
}

}  // namespace vf
