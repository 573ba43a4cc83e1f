// Unicode data the shaping engine consults: the bidirectional mirroring pairs
// and the joining type of each code point (ArabicShaping.txt). Both lists are
// sorted by code point when they are loaded, so lookups never write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/joiningtypes.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

class TOMPLPair : public TObjectEx {
public:
  TOMPLPair(int32_t aUnicodeValue, int32_t aMirror) : UnicodeValue(aUnicodeValue), Mirror(aMirror) {}
  int32_t UnicodeValue;
  int32_t Mirror;
};

// Lines of the mirroring file form: "0028; 0029 # LEFT PARENTHESIS".
class TUnicodeOMPL : public TObjectEx {
public:
  void Clear() { fItems.clear(); }
  void LoadFromFile(const std::string& aFilename);
  void LoadFromStream(TStream& fsData);
  void LoadFromLines(const std::vector<std::string>& aLines);
  int Count() const { return static_cast<int>(fItems.size()); }
  bool Exists(int64_t aCharMapping, int64_t& vMirror) const;

private:
  std::vector<std::unique_ptr<TOMPLPair>> fItems;  // ascending by UnicodeValue
};

// The built-in copy of the mirroring pairs (BidiMirroring.txt).
extern const std::string_view BuiltInMirroringPairs;

class TQSUnicodeArabicShapingEntry : public TObjectEx {
public:
  TQSUnicodeArabicShapingEntry(int32_t aCodePoint, TOpenTypeJoiningTypes aJoiningType)
      : CodePoint(aCodePoint), JoiningType(aJoiningType) {}
  int32_t CodePoint;
  TOpenTypeJoiningTypes JoiningType;
};

// Lines of ArabicShaping.txt: "code; name; joining type; joining group".
class TUnicodeArabicShapingEntries : public TObjectEx {
public:
  void Clear() { fItems.clear(); }
  // When the file does not exist the list is only cleared.
  void LoadFromFile(const std::string& TheFilename);
  void LoadFromStream(TStream& fsData);
  void LoadFromLines(const std::vector<std::string>& aLines);
  int Count() const { return static_cast<int>(fItems.size()); }
  // OTJTUndefined for a code point that is not listed.
  TOpenTypeJoiningTypes GetArabicShapingEntry(int64_t aCharMapping) const;

private:
  std::vector<std::unique_ptr<TQSUnicodeArabicShapingEntry>> fItems;  // ascending by CodePoint
};

}  // namespace vf
