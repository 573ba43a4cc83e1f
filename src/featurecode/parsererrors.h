// TParserErrorHandler<T>: how a parser reports a problem. Every message goes
// to the compiler output with the token's line and column; errors then stop
// the parse with EParserException (whose text repeats the position, for logs),
// warnings do so only while the output refuses warnings, hints never.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include "featurecode/compileroutput.h"

namespace vf {

// A syntax or semantic error of the source; the compilers catch it.
class EParserException : public Exception {
  using Exception::Exception;
};
// An impossible state of the parser; the compilers let it pass.
class EInternalParserError : public Exception {
  using Exception::Exception;
};

template <class T>
class TParserErrorHandler : public TObjectEx {
public:
  explicit TParserErrorHandler(TCompilerOutput<T>* aOutput) : fOutput(aOutput) {}

  std::string ClassName() const override { return "TParserErrorHandler<" + DemangledClassName(typeid(T)) + ">"; }

  TCompilerOutput<T>* Output() const { return fOutput; }

  [[noreturn]] void RaiseSyntaxError(const T* aToken, const std::string& aMessage) const {
    fOutput->AddError(aToken, "Syntax error: " + aMessage);
    std::string text = "Syntax error ";
    if (aToken) text += Format("line %d at position %d ", {aToken->Line(), aToken->Col()});
    RaiseClassError(text + aMessage, ExceptionClassOf<EParserException>());
  }
  [[noreturn]] void RaiseSyntaxError(const T* aToken, std::string_view aError, const TFormatArgs& aArgs) const {
    RaiseSyntaxError(aToken, Format(aError, aArgs));
  }
  [[noreturn]] void RaiseExpectError(const T* aToken, const std::string& aMessage) const {
    RaiseSyntaxError(aToken, Format("\"%s\" expected but %s found", {aMessage, Describe(aToken)}));
  }
  [[noreturn]] void RaiseExpectError(const T* aToken, std::string_view aFormat, const TFormatArgs& aArgs) const {
    RaiseExpectError(aToken, Format(aFormat, aArgs));
  }
  [[noreturn]] void RaiseUnExpectError(const T* aToken) const {
    RaiseSyntaxError(aToken, Format("Unexpected %s", {Describe(aToken)}));
  }
  [[noreturn]] void RaiseEOFError(const T* aToken) const {
    RaiseSyntaxError(aToken, std::string("Declaration expected but end of file found"));
  }
  [[noreturn]] void RaiseInternalError(const std::string& aMessage) const {
    const std::string text = "Internal error: " + aMessage;
    fOutput->AddError(nullptr, text);
    throw EInternalParserError(text);
  }
  [[noreturn]] void RaiseInternalError(std::string_view aFormat, const TFormatArgs& aArgs) const {
    RaiseInternalError(Format(aFormat, aArgs));
  }
  void RaiseWarning(const T* aToken, const std::string& aMessage) const {
    if (!fOutput->AddWarning(aToken, aMessage)) RaiseSyntaxError(aToken, aMessage);
  }
  void RaiseWarning(const T* aToken, std::string_view aError, const TFormatArgs& aArgs) const {
    RaiseWarning(aToken, Format(aError, aArgs));
  }
  void RaiseHint(const T* aToken, const std::string& aMessage) const { fOutput->AddHint(aToken, aMessage); }
  void RaiseHint(const T* aToken, std::string_view aError, const TFormatArgs& aArgs) const {
    RaiseHint(aToken, Format(aError, aArgs));
  }

private:
  static std::string Describe(const T* aToken) { return aToken ? aToken->Description() : std::string("nothing"); }

  TCompilerOutput<T>* fOutput;  // not owned
};

}  // namespace vf
