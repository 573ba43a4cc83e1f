// JSON text that stays 7-bit: a string literal with every character outside
// 32..126 written as a \u escape (UTF-16 units), as the lock files and the
// problem reports carry them.
#pragma once

#include <string>

namespace vf {

std::string JsonAsciiString(const std::string& aText);

}  // namespace vf
