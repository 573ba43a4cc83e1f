// TCompilerOutput<T>: the one way every message of a feature-code compilation
// leaves the compiler. It filters by the owner's base options (read through a
// pointer on every call, so a change takes effect at once) and hands level,
// text, line and column to one handler. Messages without a token carry line 0
// and column 0. Also the one-line rendering of a message and the elapsed-time
// formatter of a compilation's closing report. A message at a token read
// from an include file begins with that file's name and ": ".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "featurecode/tokenizer.h"
#include "foundation/enumset.h"
#include "foundation/format.h"

namespace vf {

enum class TCompilerMessageLevel : uint8_t {
  cmlInfo,
  cmlHint,
  cmlWarning,
  cmlError,
  cmlStatus,
  cmlCustom1,
  cmlCustom2,
  cmlCustom3,
  cmlCustom4
};

enum class TBaseCompilerOption : uint8_t {
  bcoOutputHints,
  bcoOutputInfo,
  bcoOutputStatus,
  bcoHintIsWarning,  // carried, never consulted by the output
  bcoWarningIsError
};
using TBaseCompilerOptions = TSet<TBaseCompilerOption>;
using PBaseCompilerOptions = const TBaseCompilerOptions*;

// Hints, information and status lines: what a compiler starts with (7).
inline constexpr TBaseCompilerOptions kDefaultBaseCompilerOptions = TBaseCompilerOptions::FromBits(7);

using TOnCompilerMessage =
    std::function<void(TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol)>;

// The untyped part of the output; TCompilerOutput<T> names the token class.
class TCompilerOutputBase : public TObjectEx {
public:
  explicit TCompilerOutputBase(PBaseCompilerOptions aOptions) : fOptions(aOptions) {}

  TOnCompilerMessage fOnMessage;
  const TOnCompilerMessage& OnMessage() const { return fOnMessage; }
  void SetOnMessage(TOnCompilerMessage aHandler) { fOnMessage = std::move(aHandler); }

  void AddError(const TAbstractToken* aToken, const std::string& aMessage) {
    Send(TCompilerMessageLevel::cmlError, aMessage, aToken);
  }
  void AddError(const TAbstractToken* aToken, std::string_view aFormat, const TFormatArgs& aArgs) {
    AddError(aToken, Format(aFormat, aArgs));
  }
  // False, and nothing sent, while warnings are errors.
  bool AddWarning(const TAbstractToken* aToken, const std::string& aMessage) {
    if (Has(TBaseCompilerOption::bcoWarningIsError)) return false;
    Send(TCompilerMessageLevel::cmlWarning, aMessage, aToken);
    return true;
  }
  bool AddWarning(const TAbstractToken* aToken, std::string_view aFormat, const TFormatArgs& aArgs) {
    return AddWarning(aToken, Format(aFormat, aArgs));
  }
  // Whether hints are sent at all: work that only finds hints can be left out.
  bool WantsHints() const { return Has(TBaseCompilerOption::bcoOutputHints); }
  void AddHint(const TAbstractToken* aToken, const std::string& aMessage) {
    if (Has(TBaseCompilerOption::bcoOutputHints)) Send(TCompilerMessageLevel::cmlHint, aMessage, aToken);
  }
  void AddHint(const TAbstractToken* aToken, std::string_view aFormat, const TFormatArgs& aArgs) {
    AddHint(aToken, Format(aFormat, aArgs));
  }
  void AddInfo(const std::string& aMessage) {
    if (Has(TBaseCompilerOption::bcoOutputInfo)) Send(TCompilerMessageLevel::cmlInfo, aMessage, nullptr);
  }
  void AddInfo(std::string_view aFormat, const TFormatArgs& aArgs) { AddInfo(Format(aFormat, aArgs)); }
  void AddStatus(const std::string& aMessage) {
    if (Has(TBaseCompilerOption::bcoOutputStatus)) Send(TCompilerMessageLevel::cmlStatus, aMessage, nullptr);
  }
  void AddStatus(std::string_view aFormat, const TFormatArgs& aArgs) { AddStatus(Format(aFormat, aArgs)); }

private:
  bool Has(TBaseCompilerOption aOption) const { return fOptions && fOptions->Contains(aOption); }
  void Send(TCompilerMessageLevel aLevel, const std::string& aMessage, const TAbstractToken* aToken) const {
    if (!fOnMessage) return;
    if (!aToken) {
      fOnMessage(aLevel, aMessage, 0, 0);
      return;
    }
    // Line and column of a token from an include file count in that file.
    const std::string& source = aToken->SourceName();
    if (source.empty()) fOnMessage(aLevel, aMessage, aToken->Line(), static_cast<int32_t>(aToken->Col()));
    else fOnMessage(aLevel, source + ": " + aMessage, aToken->Line(), static_cast<int32_t>(aToken->Col()));
  }

  PBaseCompilerOptions fOptions;
};

template <class T>
class TCompilerOutput : public TCompilerOutputBase {
public:
  using TCompilerOutputBase::TCompilerOutputBase;
};

// The compile driver's own output, whose handler every language compiler's
// output takes over.
class TCompilerOutputDing : public TCompilerOutput<TAbstractToken> {
public:
  using TCompilerOutput<TAbstractToken>::TCompilerOutput;
};

// One message as one line: "[Error] (12: 5): x", "[Error] : x" without a
// position, information and status lines as the bare text.
std::string FormatCompilerMessage(TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                  int32_t aCol);

// Replaces the placeholders %MS %ms %SS %ss %S %s %MM %mm %M %m %HH %hh %H %h
// %DD %dd %D %d %YY %yy %Y %y with totals (upper case) and counts within the
// next unit (lower case). Two-letter placeholders have at least two digits,
// "%ms" three, one-letter ones none.
std::string FormatElapsedTime(std::string_view aTemplate, int64_t aMilliseconds);

}  // namespace vf
