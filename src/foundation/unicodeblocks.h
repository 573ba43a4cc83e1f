// The Unicode blocks of the character database file Blocks.txt, with counts of
// the named characters in each (from the character data), the pseudo-blocks of
// symbol fonts and legacy encodings, and the planes those blocks occupy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TStream;
class TUnicodeMapping;
class TUnicodeNames;

class TUnicodeBlock : public TObjectEx {
public:
  TUnicodeBlock() = default;
  TUnicodeBlock(int32_t aStartCode, int32_t aEndCode, std::string aBlockName, int32_t aSize)
      : StartCode(aStartCode), EndCode(aEndCode), BlockName(std::move(aBlockName)), Size(aSize) {}

  std::string CharNameFirst;  // name of the first named character found in the block
  std::string CharNameLast;   // of the last one; empty when only one
  int32_t StartCode = 0;
  int32_t EndCode = 0;
  int32_t LastChar = 0;  // highest named code point found; 0 when none
  std::string BlockName;
  int32_t Size = 0;       // named, non-control characters found
  int32_t CharCount = 0;  // characters the block is taken to hold
  bool HasKnownUnicodeNames = false;

  int32_t BlockSize() const { return EndCode - StartCode < 0 ? 1 : EndCode - StartCode + 1; }
  bool Contains(int64_t aValue) const { return StartCode <= aValue && aValue <= EndCode; }
  void MarkKnownChar(const TUnicodeMapping& aUnicodeMapping);
  void CalcSizeAndKnown();
};

class TUnicodeBlocks : public TObjectEx {
public:
  TUnicodeBlocks();
  TUnicodeBlocks(const TUnicodeBlocks&) = delete;
  TUnicodeBlocks& operator=(const TUnicodeBlocks&) = delete;

  void Clear() { fItems.clear(); }
  // When the file does not exist the list is only cleared.
  void LoadFromFile(const std::string& aFilename);
  void LoadFromStream(TStream& aData);
  void LoadFromLines(const std::vector<std::string>& aLines);

  int Count() const { return static_cast<int>(fItems.size()); }
  const TUnicodeBlock* Items(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
  void Add(std::unique_ptr<TUnicodeBlock> aBlock) { fItems.push_back(std::move(aBlock)); }

  // The first block in list order that contains the value, or nullptr.
  const TUnicodeBlock* GetUnicodeBlock(int64_t aValue) const;
  // With aIsSymbol only the symbol pseudo-blocks answer; otherwise
  // aCurrentBlock, when it contains the value, saves the search.
  const TUnicodeBlock* GetUnicodeBlockByValue(int64_t aValue, const TUnicodeBlock* aCurrentBlock, bool aIsSymbol) const;
  void CalculateBlockSizes(const TUnicodeNames& aUnicodeNames);
  // A copy of another list with every gap filled by a "Reserved" block.
  void Extend(const TUnicodeBlocks& aBlocksSource);

  const TUnicodeBlock& SymbolUnicodeBlockBefore() const { return fSymbolUnicodeBlockBefore; }
  const TUnicodeBlock& SymbolUnicodeBlock() const { return fSymbolUnicodeBlock; }
  const TUnicodeBlock& SymbolUnicodeBlockAfter() const { return fSymbolUnicodeBlockAfter; }
  const TUnicodeBlock& NonUnicodeBlock() const { return fNonUnicodeBlock; }
  const TUnicodeBlock& PRCBlock() const { return fPRCBlock; }
  const TUnicodeBlock& Big5Block() const { return fBig5Block; }
  const TUnicodeBlock& WansungBlock() const { return fWansungBlock; }
  const TUnicodeBlock& AdobeWestern2UnicodeBlock() const { return fAdobeWestern2UnicodeBlock; }

private:
  std::vector<std::unique_ptr<TUnicodeBlock>> fItems;  // file order
  TUnicodeBlock fSymbolUnicodeBlockBefore{0, 0xEFFF, "Reserved", 0};
  TUnicodeBlock fSymbolUnicodeBlock{0xF000, 0xF0FF, "Symbol", 224};
  TUnicodeBlock fSymbolUnicodeBlockAfter{0xF100, 0xFFFF, "Reserved", 0};
  TUnicodeBlock fNonUnicodeBlock{0, 255, "ANSI character set", 256};
  TUnicodeBlock fPRCBlock{0, 0xFFFF, "Simplified Chinese", 24068};
  TUnicodeBlock fBig5Block{0, 0xFFFF, "Traditional Chinese", 19849};
  TUnicodeBlock fWansungBlock{0, 0xFFFF, "Korean", 17364};
  TUnicodeBlock fAdobeWestern2UnicodeBlock{0, 244, "Adobe Western 2", 245};
};

class TUnicodePlane : public TObjectEx {
public:
  int32_t Plane = 0;
  int32_t StartCode = 0;
  int32_t EndCode = 0;
  std::string PlaneName;
};

class TUnicodePlanes : public TObjectEx {
public:
  void Clear() { fItems.clear(); }
  void FromBlocks(const TUnicodeBlocks& aBlocks);
  int Count() const { return static_cast<int>(fItems.size()); }
  const TUnicodePlane* Items(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
  // The list index of the plane (the last entry with that number), or -1.
  int GetPlaneIndex(int32_t aPlane) const;
  bool PlaneExists(int32_t aPlane) const { return GetPlaneIndex(aPlane) >= 0; }
  static std::string GetPlaneName(int64_t aCharacter);
  int32_t MinPlane() const { return fMinPlane; }
  int32_t MaxPlane() const { return fMaxPlane; }

private:
  std::vector<std::unique_ptr<TUnicodePlane>> fItems;  // order of first appearance
  int32_t fMinPlane = 65535;
  int32_t fMaxPlane = -1;
};

}  // namespace vf
