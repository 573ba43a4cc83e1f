/*
 * Derives class names from run-time type information, registers log tags on first use and turns
 * error texts into exceptions. RaiseClassError puts the class name before the text, logs it and
 * then raises; the format overload of RaiseError builds its text and hands it to the plain one.
 * Tag registration and commands go on to TLogCollector.
 */
#include "foundation/objectex.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "foundation/logging.h"

namespace vf {

std::string DemangledClassName(const std::type_info& aType) {
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, so the deleter must be free, not delete.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(aType.name(), nullptr, nullptr, &status),
                                              std::free);
  std::string full = status == 0 && name ? name.get() : aType.name();
  // Strip namespaces but keep template arguments intact.
  auto tpl = full.find('<');
  // The search stops at the first '<', so scopes inside template arguments are not taken:
  // "vf::TList<vf::TItem>" matches at 2 and gives "TList<vf::TItem>".
  auto scope = full.rfind("::", tpl == std::string::npos ? std::string::npos : tpl);
  return scope == std::string::npos ? full : full.substr(scope + 2);
}

// typeid of a polymorphic object gives its run-time class, so subclasses need no override.
std::string TObjectEx::ClassName() const { return DemangledClassName(typeid(*this)); }

// Zero in aCache means not registered yet. Threads that both read zero both register the name, and
// the last store stays.
uint32_t TObjectEx::CachedLogTag(std::atomic<uint32_t>& aCache, const std::string& aName) const {
  uint32_t tag = aCache.load(std::memory_order_acquire);
  if (tag == 0) {
    tag = RegLogTag(aName);
    aCache.store(tag, std::memory_order_release);
  }
  return tag;
}

uint32_t TObjectEx::LogTag() const {
  static std::atomic<uint32_t> defaultTag{0};
  return CachedLogTag(defaultTag, "Default");
}

uint32_t TObjectEx::RegLogTag(const std::string& aName) const { return TLogCollector::RegLogTag(aName); }

void TObjectEx::LogCommand(const std::string& aText, uint32_t aTag) const { TLogCollector::LogCommand(aText, aTag); }

void TObjectEx::RaiseError(const std::string& aText, std::source_location aWhere) const {
  ExceptionClass()(aText, aWhere);
  std::abort();  // an exception class always raises
}

void TObjectEx::RaiseError(std::string_view aFormat, const TFormatArgs& aArgs, std::source_location aWhere) const {
  RaiseError(SafeFormat(aFormat, aArgs), aWhere);
}

void TObjectEx::RaiseClassError(const std::string& aText, TExceptionClass aClass, std::source_location aWhere) const {
  std::string message = ClassName() + "." + aText;
  LogError(message);
  aClass(message, aWhere);
  std::abort();
}

bool TObjectEx::Equals(const TObjectEx*) const {
  LogAssert(false, "TObjectEx.Equals -> This is probably not what you are looking for!");
  return false;
}

std::string TObjectEx::ToString() const {
  LogAssert(false, "TObjectEx.ToString -> This is probably not what you are looking for!");
  return {};
}

}  // namespace vf
