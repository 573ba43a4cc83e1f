/*
 * Expands a format string against a list of typed arguments. Format walks the string once, copying
 * plain characters and parsing each directive, with one text position and one argument position
 * shared by its two local helpers. The argument's stored type must suit the directive; integers,
 * texts and pointers are converted in place, floats by the helper functions, and the result is
 * then padded to the width. Errors leave as EConvertError, which SafeFormat turns into text.
 */
#include "foundation/format.h"

#include <cmath>
#include <cstdio>

#include "foundation/exceptions.h"

namespace vf {

// One mutable object for the whole process; the Format overload without settings reads it at each
// call, so a change affects later calls at once.
TFormatSettings& UserFormatSettings() {
  static TFormatSettings settings;
  return settings;
}

const TFormatSettings& DotFormatSettings() {
  static const TFormatSettings settings{'.', ',', "$"};
  return settings;
}

namespace {

// Does not return, so code after a failed type check can rely on the pointer it tested.
[[noreturn]] void BadFormat(std::string_view aFormat) {
  throw EConvertError("Format '" + std::string(aFormat) + "' invalid or incompatible with argument");
}

std::string GroupThousands(const std::string& aDigits, char aSep) {
  std::string out;
  int n = static_cast<int>(aDigits.size());
  for (int i = 0; i < n; ++i) {
    out += aDigits[i];
    // Digits still to come after this one: in "1234567" it is 6 after the "1" and 3 after the "4",
    // giving "1,234,567". A zero separator character turns grouping off.
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0 && aSep) out += aSep;
  }
  return out;
}

// Fixed notation with the given decimals and separators; optional grouping.
std::string FixedText(double v, int aDecimals, const TFormatSettings& s, bool aGroup) {
  // The largest double has 309 integer digits; with the 18 decimals Format allows at most, the
  // text still fits.
  char buf[512];
  // Formatted without its sign, so grouping sees digits only; the sign goes back on below.
  std::snprintf(buf, sizeof buf, "%.*f", aDecimals, std::fabs(v));
  std::string t = buf;
  std::string intPart = t, frac;
  if (auto dot = t.find('.'); dot != std::string::npos) {
    intPart = t.substr(0, dot);
    frac = t.substr(dot + 1);
  }
  std::string out = aGroup ? GroupThousands(intPart, s.ThousandSeparator) : intPart;
  if (!frac.empty()) out += s.DecimalSeparator + frac;
  // A value that rounds to zero loses its minus sign: -0.001 with two decimals gives "0.00".
  bool allZero = out.find_first_not_of("0.,") == std::string::npos;
  if (std::signbit(v) && !allZero) out = "-" + out;
  return out;
}

std::string ScientificText(double v, int aDigits, const TFormatSettings& s) {
  if (aDigits < 1) aDigits = 1;
  if (aDigits > 18) aDigits = 18;
  char buf[128];
  // aDigits counts all significant digits, one of which stands before the point. With 3, 1234.5
  // gives "1.23E+03", and the padding below makes it "1.23E+003".
  std::snprintf(buf, sizeof buf, "%.*E", aDigits - 1, v);
  std::string t = buf;
  // Exponent with a sign and at least three digits.
  auto e = t.find('E');
  std::string mant = t.substr(0, e), ex = t.substr(e + 1);
  char sign = ex[0];
  std::string digits = ex.substr(1);
  while (digits.size() < 3) digits = "0" + digits;
  for (auto& c : mant)
    if (c == '.') c = s.DecimalSeparator;
  return mant + "E" + sign + digits;
}

std::string GeneralText(double v, int aDigits, const TFormatSettings& s) {
  // Unlike ScientificText, which clamps, a count out of range falls back to 15, so a precision of
  // 0 means 15 here.
  if (aDigits < 1 || aDigits > 18) aDigits = 15;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*G", aDigits, v);
  std::string t = buf;
  auto e = t.find('E');
  if (e != std::string::npos) {
    // Leading zeros of the exponent are dropped but its sign stays: "1E-05" becomes "1E-5".
    std::string mant = t.substr(0, e), ex = t.substr(e + 1);
    char sign = ex[0];
    std::string digits = ex.substr(1);
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    t = mant + "E" + (sign == '-' ? "-" : "+") + digits;
  }
  for (auto& c : t)
    if (c == '.') c = s.DecimalSeparator;
  return t;
}

}  // namespace

std::string Format(std::string_view aFormat, const TFormatArgs& aArgs) {
  return Format(aFormat, aArgs, UserFormatSettings());
}

std::string Format(std::string_view aFormat, const TFormatArgs& aArgs, const TFormatSettings& s) {
  std::string out;
  size_t argIndex = 0;
  size_t i = 0;
  const size_t n = aFormat.size();
  auto nextArg = [&]() -> const TFormatArg& {
    // Also catches an explicit index beyond the list. Arguments left over at the end raise
    // nothing.
    if (argIndex >= aArgs.size()) throw EConvertError("No argument for format '" + std::string(aFormat) + "'");
    return aArgs[argIndex++];
  };
  // Reads digits or a "*" at the text position and answers whether there was a number. A "*" uses
  // up an argument, so "%*.*f" takes width, precision and value in that order: 8, 3 and 2.5 give
  // "2.500" after three blanks.
  auto readNumber = [&](int& aValue) -> bool {
    if (i < n && aFormat[i] == '*') {
      ++i;
      const auto& a = nextArg();
      if (auto p = std::get_if<int64_t>(&a.Value())) aValue = static_cast<int>(*p);
      else if (auto q = std::get_if<uint64_t>(&a.Value())) aValue = static_cast<int>(*q);
      else BadFormat(aFormat);
      return true;
    }
    bool any = false;
    aValue = 0;
    while (i < n && aFormat[i] >= '0' && aFormat[i] <= '9') {
      aValue = aValue * 10 + (aFormat[i] - '0');
      // Checked at each digit, so a long run of digits raises before the int can overflow.
      if (aValue > 100000) BadFormat(aFormat);
      ++i;
      any = true;
    }
    return any;
  };

  while (i < n) {
    char c = aFormat[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= n) BadFormat(aFormat);
    if (aFormat[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // -1 means not given. A negative precision taken from a "*" therefore acts like a missing one.
    int width = -1, precision = -1, num = 0;
    bool left = false;
    // An argument index is digits followed by a colon.
    size_t j = i;
    while (j < n && aFormat[j] >= '0' && aFormat[j] <= '9') ++j;
    // Looks ahead without moving i, since the same digits are a width when no colon follows.
    if (j > i && j < n && aFormat[j] == ':') {
      readNumber(num);
      ++i;
      // Moves the shared position, so later directives go on from here: after "%1:s", a plain "%s"
      // takes argument 2.
      argIndex = static_cast<size_t>(num);
    }
    if (i < n && aFormat[i] == '-') {
      left = true;
      ++i;
    }
    if (readNumber(num)) width = num;
    if (i < n && aFormat[i] == '.') {
      ++i;
      // A point without digits means precision 0, not the default.
      if (!readNumber(num)) num = 0;
      precision = num;
    }
    if (i >= n) BadFormat(aFormat);
    char type = static_cast<char>(aFormat[i++] | 0x20);  // lower case
    const TFormatArg& arg = nextArg();
    const auto& v = arg.Value();
    std::string text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        bool neg = false;
        uint64_t mag;
        if (auto p = std::get_if<int64_t>(&v)) {
          // A negative value under "u" is reduced to its low 32 bits: -1 shows as 4294967295.
          // Under "x" it keeps all 64 bits.
          if (type == 'u' && *p < 0) mag = static_cast<uint32_t>(*p);
          else {
            neg = *p < 0 && type == 'd';
            // Negated as unsigned, because the lowest int64_t has no positive counterpart and
            // negating it as signed would overflow.
            mag = neg ? 0 - static_cast<uint64_t>(*p) : static_cast<uint64_t>(*p);
            if (type == 'x' && *p < 0) mag = static_cast<uint64_t>(*p);
          }
        } else if (auto q = std::get_if<uint64_t>(&v)) {
          mag = *q;
        } else {
          BadFormat(aFormat);
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, type == 'x' ? "%llX" : "%llu", static_cast<unsigned long long>(mag));
        text = buf;
        // For integers the precision is a minimum digit count. Zeros go in before the sign, so -5
        // under "%.3d" becomes "-005".
        if (precision > 0)
          while (static_cast<int>(text.size()) < precision) text = "0" + text;
        if (neg) text = "-" + text;
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        // Only a float argument fits; an integer is not converted and raises.
        auto p = std::get_if<double>(&v);
        if (!p) BadFormat(aFormat);
        double d = *p;
        // Sorted out first, because the helpers below expect digits and, for "e", an exponent to
        // split off.
        if (std::isnan(d)) text = "NAN";
        else if (std::isinf(d)) text = d > 0 ? "INF" : "-INF";
        else if (type == 'e') text = ScientificText(d, precision < 0 ? 15 : precision, s);
        else if (type == 'g') text = GeneralText(d, precision < 0 ? 15 : precision, s);
        else if (type == 'f') text = FixedText(d, precision < 0 ? 2 : std::min(precision, 18), s, false);
        else if (type == 'n') text = FixedText(d, precision < 0 ? 2 : std::min(precision, 18), s, true);
        else {
          // The magnitude is formatted alone so that the minus lands before the currency text:
          // -1234.5 gives "-$1,234.50" with the default settings.
          std::string t = FixedText(std::fabs(d), precision < 0 ? 2 : std::min(precision, 18), s, true);
          text = (d < 0 ? "-" : "") + s.CurrencyString + t;
        }
        break;
      }
      case 's': {
        auto p = std::get_if<std::string>(&v);
        if (!p) BadFormat(aFormat);
        text = *p;
        // For texts the precision is a maximum length in bytes; 0 gives an empty text.
        if (precision >= 0 && static_cast<int>(text.size()) > precision) text.resize(precision);
        break;
      }
      case 'p': {
        auto p = std::get_if<const void*>(&v);
        if (!p) BadFormat(aFormat);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(*p)));
        text = buf;
        break;
      }
      default:
        BadFormat(aFormat);
    }
    // Width only ever adds blanks, on the left unless "-" was given; a longer text stays whole.
    if (width > 0 && static_cast<int>(text.size()) < width) {
      std::string pad(width - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

// The EConvertError handler must come first, as that class also derives from std::exception.
std::string SafeFormat(std::string_view aFormat, const TFormatArgs& aArgs) noexcept {
  try {
    return Format(aFormat, aArgs);
  } catch (const EConvertError& e) {
    return "Format raised an EConvertError exception for " + std::string(aFormat) + " Message: " + e.what();
  } catch (const std::exception& e) {
    return "Format raised an Exception for " + std::string(aFormat) + " Message: " + e.what();
  } catch (...) {
    return "Format raised an Exception for " + std::string(aFormat);
  }
}

}  // namespace vf
