// Message formatting with the program's format directives:
//   "%" [index ":"] ["-"] [width] ["." precision] type, types d u e f g n m p s x,
// "*" for a width or precision taken from the arguments, "%%" for a percent sign.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vf {

// One argument of Format: an integer, a float, a text or a pointer.
class TFormatArg {
public:
  using TValue = std::variant<int64_t, uint64_t, double, std::string, const void*>;

  template <class T>
    requires(std::is_integral_v<T> && std::is_signed_v<T>)
  TFormatArg(T v) : fValue(static_cast<int64_t>(v)) {}
  template <class T>
    requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
  TFormatArg(T v) : fValue(static_cast<uint64_t>(v)) {}
  TFormatArg(bool v) : fValue(static_cast<int64_t>(v)) {}
  TFormatArg(double v) : fValue(v) {}
  TFormatArg(float v) : fValue(static_cast<double>(v)) {}
  TFormatArg(const char* v) : fValue(std::string(v ? v : "")) {}
  TFormatArg(std::string v) : fValue(std::move(v)) {}
  TFormatArg(std::string_view v) : fValue(std::string(v)) {}
  TFormatArg(const void* v) : fValue(v) {}

  const TValue& Value() const { return fValue; }

private:
  TValue fValue;
};

using TFormatArgs = std::vector<TFormatArg>;

// Number formatting conventions of Format's n and m types and of the float
// routines that show numbers to the user. The UI replaces the user settings
// with those of the user's locale at start-up.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string CurrencyString = "$";
};

TFormatSettings& UserFormatSettings();
const TFormatSettings& DotFormatSettings();

// Formats aFormat with aArgs; raises EConvertError when a directive is malformed
// or does not fit its argument.
std::string Format(std::string_view aFormat, const TFormatArgs& aArgs);
std::string Format(std::string_view aFormat, const TFormatArgs& aArgs, const TFormatSettings& aSettings);

// Format that never raises: a formatting failure becomes a text that names it.
std::string SafeFormat(std::string_view aFormat, const TFormatArgs& aArgs) noexcept;

}  // namespace vf
