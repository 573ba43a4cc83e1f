// The exception classes of the runtime and the "exception class" values that
// TObjectEx descendants hand to RaiseError.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace vf {

// The general exception class: the root of every error the program raises.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& aMessage,
                     std::source_location aWhere = std::source_location::current())
      : std::runtime_error(aMessage), fWhere(aWhere) {}
  // Where the error was raised: the caller of RaiseError, not RaiseError itself.
  const std::source_location& Where() const noexcept { return fWhere; }
  void SetWhere(const std::source_location& aWhere) noexcept { fWhere = aWhere; }

private:
  std::source_location fWhere;
};

// Bad text for a number or a format string that does not fit its arguments.
class EConvertError : public Exception { using Exception::Exception; };
// A stream that could not deliver or take the bytes asked for.
class EReadError : public Exception { using Exception::Exception; };
class EWriteError : public Exception { using Exception::Exception; };
// An index outside a list's range.
class EListError : public Exception { using Exception::Exception; };
class EArgumentOutOfRangeException : public Exception { using Exception::Exception; };

// An exception class as a value: a function that raises that class with a
// message, recording the given place as its origin.
using TExceptionClass = void (*)(const std::string&, const std::source_location&);

template <class E>
[[noreturn]] void RaiseExceptionOf(const std::string& aMessage, const std::source_location& aWhere) {
  E e(aMessage);
  e.SetWhere(aWhere);
  throw e;
}

template <class E>
constexpr TExceptionClass ExceptionClassOf() {
  return &RaiseExceptionOf<E>;
}

}  // namespace vf
