// TObjectEx: the base of the program's own classes. It carries no data; it
// gives each class a lazily registered log tag, the logging entry points (empty
// in the shipped configuration) and the one way model classes raise errors.
#pragma once

#include <atomic>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace vf {

class TObjectEx {
public:
  TObjectEx() = default;
  TObjectEx(const TObjectEx&) = default;
  TObjectEx& operator=(const TObjectEx&) = default;
  virtual ~TObjectEx() = default;

  // The class's name without namespace, as the error texts show it.
  virtual std::string ClassName() const;

  // The log tag of the class; the base class shares one "Default" tag.
  virtual uint32_t LogTag() const;
  virtual uint32_t RegLogTag(const std::string& aName) const;

  virtual void EmptyHook() const {}
  virtual void LogTrace(const std::string&) const {}
  virtual void LogTraceFmt(std::string_view, const TFormatArgs&) const {}
  virtual void LogError(const std::string&) const {}
  virtual void LogError(std::string_view, const TFormatArgs&) const {}
  virtual void LogFatal(const std::string&) const {}
  virtual void LogFatal(std::string_view, const TFormatArgs&) const {}
  virtual void LogWarning(const std::string&) const {}
  virtual void LogWarning(std::string_view, const TFormatArgs&) const {}
  virtual void LogCommand(const std::string& aText, uint32_t aTag) const;
  virtual bool LogAssert(bool aCondition, const std::string&) const { return aCondition; }
  virtual bool LogAssertFmt(bool aCondition, std::string_view, const TFormatArgs&) const { return aCondition; }

  // The exception class that RaiseError raises for this class.
  virtual TExceptionClass ExceptionClass() const { return ExceptionClassOf<Exception>(); }

  void LogDebug(std::string_view, const TFormatArgs&) const {}
  // Debug messages are wanted: a caller builds their arguments only then.
  bool LogsDebug() const { return false; }
  void LogNotice(std::string_view, const TFormatArgs&) const {}
  void CheckValidInstance() const {}

  // Raises ExceptionClass() with exactly aText as the message.
  [[noreturn]] void RaiseError(const std::string& aText,
                               std::source_location aWhere = std::source_location::current()) const;
  // Formats with SafeFormat, then raises as above.
  [[noreturn]] void RaiseError(std::string_view aFormat, const TFormatArgs& aArgs,
                               std::source_location aWhere = std::source_location::current()) const;
  // Raises aClass with the message "ClassName." + aText, logging it first.
  [[noreturn]] void RaiseClassError(const std::string& aText, TExceptionClass aClass,
                                    std::source_location aWhere = std::source_location::current()) const;

  // Comparing or printing objects through the base class is a mistake: these
  // report it and answer false and "".
  virtual bool Equals(const TObjectEx* aOther) const;
  virtual std::string ToString() const;

protected:
  // The pattern of a class with its own tag: one process-wide cache per class.
  uint32_t CachedLogTag(std::atomic<uint32_t>& aCache, const std::string& aName) const;
};

// The same base for classes that implement an interface without reference
// counting: the owner frees the object, interface references never do.
class TIObjectExNonRef : public TObjectEx {
public:
  int AddRef() const noexcept { return -1; }
  int Release() const noexcept { return -1; }
  // The interface I of this object, or nullptr (E_NOINTERFACE).
  template <class I>
  I* QueryInterface() noexcept {
    return dynamic_cast<I*>(this);
  }
};

// The demangled class name of a type, without namespaces.
std::string DemangledClassName(const std::type_info& aType);

}  // namespace vf
