/*
 * Collects up to 128 return addresses, has the C library describe them as text and demangles the
 * symbol inside each line. A line without a symbol that can be demangled is kept as the library
 * wrote it.
 */
#include "platform/stacktrace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace vf {

namespace {

// "binary(mangled+0x12) [0x...]" with the symbol demangled where possible.
std::string DemangleFrame(const char* aFrame) {
  std::string frame(aFrame);
  const size_t open = frame.find('(');
  const size_t plus = frame.find('+', open == std::string::npos ? 0 : open);
  // In "app(+0x12)" the plus directly follows the parenthesis: there is no symbol, so the line
  // stays unchanged.
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return frame;
  const std::string mangled = frame.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                   &std::free);
  if (status != 0 || !name) return frame;
  return frame.substr(0, open + 1) + name.get() + frame.substr(plus);
}

}  // namespace

std::string CallStackText(int aSkip) {
  void* frames[128];
  const int count = backtrace(frames, 128);
  if (count <= 0) return {};
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  if (!symbols) return {};
  std::string out;
  // Frame 0 is this function itself, so aSkip 2 starts at frame 3; a negative aSkip counts as 0.
  for (int i = 1 + (aSkip > 0 ? aSkip : 0); i < count; ++i) {
    out += DemangleFrame(symbols.get()[i]);
    out += '\n';
  }
  return out;
}

}  // namespace vf
