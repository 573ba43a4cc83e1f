/*
 * Holds two independent text formatters that keep no state: one renders a compiler message as a
 * single line, the other fills the placeholders of an elapsed-time template.
 */
#include "featurecode/compileroutput.h"

#include <utility>

namespace vf {

std::string FormatCompilerMessage(TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                  int32_t aCol) {
  if (aLevel == TCompilerMessageLevel::cmlInfo || aLevel == TCompilerMessageLevel::cmlStatus) return aMessage;
  const char* prefix = "";
  switch (aLevel) {
    case TCompilerMessageLevel::cmlHint: prefix = "[Hint]"; break;
    case TCompilerMessageLevel::cmlWarning: prefix = "[Warning]"; break;
    case TCompilerMessageLevel::cmlError: prefix = "[Error]"; break;
    default: break;
  }
  // A position needs both numbers: if either line or column is zero or negative, neither is
  // printed.
  if (aLine <= 0 || aCol <= 0) return Format("%s : %s", {prefix, aMessage});
  return Format("%s (%u: %u): %s", {prefix, static_cast<uint32_t>(aLine), static_cast<uint32_t>(aCol), aMessage});
}

namespace {

// The search resumes behind the inserted text, so a replacement is not scanned again for the same
// placeholder. aWhat must not be empty, or the loop would not end.
void ReplaceAll(std::string& aText, std::string_view aWhat, const std::string& aWith) {
  for (size_t at = aText.find(aWhat); at != std::string::npos; at = aText.find(aWhat, at + aWith.size()))
    aText.replace(at, aWhat.size(), aWith);
}

// aDigits is a minimum and does not count the sign: 7 with three digits gives "007", -5 with two
// gives "-05", and 1234 with two stays "1234".
std::string Padded(int64_t aValue, int aDigits) {
  std::string digits = std::to_string(aValue < 0 ? -aValue : aValue);
  if (static_cast<int>(digits.size()) < aDigits) digits.insert(0, static_cast<size_t>(aDigits) - digits.size(), '0');
  return aValue < 0 ? "-" + digits : digits;
}

}  // namespace

std::string FormatElapsedTime(std::string_view aTemplate, int64_t aMilliseconds) {
  // Each total is cut down to whole units; a year is 365 days. Example: 3725042 ms are 3725
  // seconds, 62 minutes and 1 hour, so "%h:%mm:%ss.%ms" becomes "1:02:05.042".
  const int64_t seconds = aMilliseconds / 1000;
  const int64_t minutes = seconds / 60;
  const int64_t hours = minutes / 60;
  const int64_t days = hours / 24;
  const int64_t years = days / 365;
  std::string out(aTemplate);
  // The order matters, as the steps run one after another on the same text. A longer placeholder
  // must come before the shorter one it begins with; with "%M" first, "%MS" would turn into the
  // minutes followed by a stray "S".
  const std::pair<const char*, std::string> steps[] = {
      {"%MS", Padded(aMilliseconds, 2)}, {"%ms", Padded(aMilliseconds % 1000, 3)},
      {"%SS", Padded(seconds, 2)},       {"%ss", Padded(seconds % 60, 2)},
      {"%S", Padded(seconds, 0)},        {"%s", Padded(seconds % 60, 0)},
      {"%MM", Padded(minutes, 2)},       {"%mm", Padded(minutes % 60, 2)},
      {"%M", Padded(minutes, 0)},        {"%m", Padded(minutes % 60, 0)},
      {"%HH", Padded(hours, 2)},         {"%hh", Padded(hours % 24, 2)},
      {"%H", Padded(hours, 0)},          {"%h", Padded(hours % 24, 0)},
      {"%DD", Padded(days, 2)},          {"%dd", Padded(days % 365, 2)},
      {"%D", Padded(days, 0)},           {"%d", Padded(days % 365, 0)},
      {"%YY", Padded(years, 2)},         {"%yy", Padded(years % 365, 2)},
      {"%Y", Padded(years, 0)},          {"%y", Padded(years % 365, 0)},
  };
  for (const auto& [what, with] : steps) ReplaceAll(out, what, with);
  return out;
}

}  // namespace vf
