// The two process-wide catalogues of composite recipes. A recipe names the
// glyphs a composite glyph is made of (a base and its marks) and, in the
// composite-data catalogue, how to place and space them.
//
//   TCommonComposites: read from "CompositeData.xml" (folder "Composites" of
//     the data path, the user's copy first); placement rules, alignments and
//     metrics inheritance, used by the complete-composites action.
//   TAnchorComposites: built from the Unicode character data on first use:
//     every Latin or Cyrillic character below U+2000 that decomposes into a
//     base and combining marks, plus a few built-in entries; members only,
//     placed by the glyph composer through anchors.
//
// Both are created once under a lock and never changed afterwards, so any
// thread reads them without locking. Nothing that works with a recipe
// writes into it: the resolution of members to glyphs belongs to the caller.
//
// The XML is parsed whole, with no document type and no external entity.
// Element names are compared ignoring case. An unknown element or a number
// that does not convert ends the load: the recipes completed before stay,
// and the reason goes to Warnings() and the warning collector.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/singleton.h"

namespace vf {

enum class TAlignmentMemberType : uint8_t { amtNone, amtCompositeGlyphMember };
enum class TAlignmentOffsetType : uint8_t { aotNone, aotValue, aotPercentage, aotEm };
enum class TAlignmentPosition : uint8_t {
  apNone, apLeft, apRight, apCenter, apTop, apBottom, apMiddle, apBaseLine, apxHeight, apCapHeight,
  apWinAscent, apWinDescent, apTypoAscender, apTypoDescender
};

class TCommonComposite;
class TCommonCompositesInstance;

class TCommonCompositeMember {
public:
  std::vector<int32_t> fCodePoints;     // in preference order
  std::vector<std::string> fGlyphNames;  // in preference order
  bool FUseMetrics = false;
  double FXScale = 1, FYScale = 1;
  int16_t FXPos = 0, FYPos = 0;  // font units of a 2048-unit em
  int32_t Teller = 0;
  bool FInheritRSB = false, FInheritLSB = false;
  std::string FObjectId;
  std::string FPos;
  bool FTreatAsLowercase = false, FTreatAsUppercase = false;
  std::string FBase;

  const std::string& ObjectId() const { return FObjectId; }
  const std::string& Base() const { return FBase; }
  int32_t FirstCodePoint() const { return fCodePoints.empty() ? -1 : fCodePoints.front(); }
  int GlyphMappingCount() const { return static_cast<int>(fCodePoints.size()); }
  int32_t GetGlyphMappings(int aIndex) const { return fCodePoints.at(static_cast<size_t>(aIndex)); }
  bool AutoPos() const;
  bool NextPos() const;
  // FirstCodePoint, else the code point the glyph-name list gives the first
  // glyph name (its part before the first "."), else -1. Worked out when the
  // catalogue is made.
  int32_t MasterCodePoint() const { return fMasterCodePoint; }
  void ComputeMasterCodePoint();

private:
  int32_t fMasterCodePoint = -2;
};

class TCommonCompositeAlign {
public:
  virtual ~TCommonCompositeAlign() = default;
  virtual std::string GetName() const = 0;
  virtual bool Horizontal() const = 0;

  double FSourceOffset = 0;
  TAlignmentMemberType FSourceMemberType = TAlignmentMemberType::amtNone;
  TAlignmentOffsetType FSourceOffsetType = TAlignmentOffsetType::aotNone;
  TAlignmentPosition FSourcePosition = TAlignmentPosition::apNone;
  std::string FSourceMember;
  double FDestOffset = 0;
  TAlignmentMemberType FDestMemberType = TAlignmentMemberType::amtNone;
  TAlignmentOffsetType FDestOffsetType = TAlignmentOffsetType::aotNone;
  TAlignmentPosition FDestPosition = TAlignmentPosition::apNone;
  std::string FDestMember;
};

class TCommonCompositeAlignHorizontal : public TCommonCompositeAlign {
public:
  std::string GetName() const override { return "AlignHorizontal"; }
  bool Horizontal() const override { return true; }
};

class TCommonCompositeAlignVertical : public TCommonCompositeAlign {
public:
  std::string GetName() const override { return "AlignVertical"; }
  bool Horizontal() const override { return false; }
};

class TCommonComposite {
public:
  explicit TCommonComposite(TCommonCompositesInstance* aParent = nullptr) : fParent(aParent) {}

  TCommonCompositesInstance* fParent;
  int32_t fCodePoint = -1;
  std::string fGlyphName;
  int32_t Teller = 0;
  int32_t FInheritLSB = -1, FInheritRSB = -1, FInheritSB = -1, FInheritAW = -1;
  int32_t FLSB = 0, FRSB = 0, FSB = 0, FAdvanceWidth = 0;  // font units of a 2048-unit em
  bool FSetLSB = false, FSetRSB = false, FSetAdvanceWidth = false, FSetSB = false, FSwapSB = false;
  std::string FInheritFromGlyphRSB, FInheritFromGlyphSB, FInheritFromGlyphLSB, FInheritFromGlyphAW;

  int Count() const { return static_cast<int>(fMembers.size()); }
  int AlignmentCount() const { return static_cast<int>(fAlignments.size()); }
  int32_t CodePoint() const { return fCodePoint; }
  const std::string& GlyphName() const { return fGlyphName; }
  const TCommonCompositeMember& Get(int aIndex) const { return *fMembers.at(static_cast<size_t>(aIndex)); }
  TCommonCompositeMember& Get(int aIndex) { return *fMembers.at(static_cast<size_t>(aIndex)); }
  const TCommonCompositeAlign& GetAlignmentItem(int aIndex) const { return *fAlignments.at(static_cast<size_t>(aIndex)); }
  TCommonCompositeMember& Add(std::unique_ptr<TCommonCompositeMember> aValue);
  void Remove(const TCommonCompositeMember* aValue);
  void Clear() { fMembers.clear(); }
  void AddAlignment(std::unique_ptr<TCommonCompositeAlign> aValue) { fAlignments.push_back(std::move(aValue)); }
  // The last member whose id equals the trimmed id ignoring case; -1 for an
  // empty id or none.
  int GetMemberCompositeGlyphMemberIndex(std::string_view aMemberId) const;
  // Appends a base member and mark members for the decomposition of a
  // character (nested decompositions give a base and a run of marks).
  void AddMembersFromUnicodeMapping(int32_t vCodePointBase, int32_t vCodePointMark);

private:
  std::vector<std::unique_ptr<TCommonCompositeMember>> fMembers;  // the base first
  std::vector<std::unique_ptr<TCommonCompositeAlign>> fAlignments;
};

class TCommonCompositesInstance {
public:
  virtual ~TCommonCompositesInstance();

  int Count() const { return static_cast<int>(TheCommonCompositeList.size()); }
  const TCommonComposite& Get(int aIndex) const { return *TheCommonCompositeList.at(static_cast<size_t>(aIndex)); }
  TCommonComposite& Add(std::unique_ptr<TCommonComposite> aValue);
  void Remove(const TCommonComposite* aValue);
  void Clear() { TheCommonCompositeList.clear(); }
  // The last recipe of that code point (none for a negative value), of
  // exactly that name (none for an empty name).
  const TCommonComposite* GetByGlyphCodePoint(int32_t aCodePoint) const;
  const TCommonComposite* GetByGlyphName(const std::string& aGlyphName) const;
  // Appends the recipes of the XML file; a file that cannot be read raises,
  // a malformed one ends the load with a warning (recipes before it stay).
  void LoadFromFile(const std::string& Filename);
  void LoadFromText(std::string_view aText);
  const std::vector<std::string>& Warnings() const { return fWarnings; }

protected:
  void Warn(const std::string& aMessage);

  std::vector<std::unique_ptr<TCommonComposite>> TheCommonCompositeList;
  std::vector<std::string> fWarnings;
};

// The composite-data catalogue: the data file's recipes; empty without one.
class TCommonCompositesInstance1 : public TCommonCompositesInstance {
public:
  TCommonCompositesInstance1();
};

// The anchor-based catalogue, made from the process-wide Unicode data and
// script list (both must be loaded before its first use).
class TCommonCompositesInstance2 : public TCommonCompositesInstance {
public:
  TCommonCompositesInstance2();
};

class TCommonComposites : public TSingleton<TCommonCompositesInstance1> {};
class TAnchorComposites : public TSingleton<TCommonCompositesInstance2> {};

}  // namespace vf
