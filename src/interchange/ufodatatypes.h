// The shared vocabulary of the UFO reader and writer: the program's numbering
// of the fontinfo.plist keys and the exception class of the UFO code.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "foundation/exceptions.h"

namespace vf {

// A UFO folder or one of its files that cannot be read or written.
class EUFOException : public Exception { using Exception::Exception; };

// One fontinfo.plist key and its number (1 .. kUFOKeyCount; 0 means no key).
struct TKeyDescFontInfo {
  std::string_view fName;
  int fKey = 0;
};

// The number of keys; familyName is 1, guidelines the last. The WOFF metadata
// keys of fontinfo.plist have no number.
constexpr int kUFOKeyCount = 97;

// A set of keys, one bit per number (bit 0, no key, unused).
using TKeyFontInfos = std::bitset<kUFOKeyCount + 1>;

// The key's name; empty for 0 and any other number not in the table.
std::string UFOKeyToName(int aKey);
// The key's number for a name equal to a listed one (case-sensitive); 0 for
// any other name.
int UFONameToKey(std::string_view aName);

}  // namespace vf
