// TCFF2Importer: the outlines of a variable CFF-flavoured font read from its
// CFF2 table. Every start, peak and end location of the item variation
// store's regions becomes a master of the font (found or created), and every
// glyph gets one cubic outline per master, the charstring's blends evaluated
// at that master's location.
//
// Every count, offset and length is checked against the table's bytes before
// anything is read or allocated; operands are held on a stack of at most
// kCFF2StackSize entries (the format's maxstack), subroutines nest at most 10
// deep, and each glyph runs at most kType2OperationBudget operands and
// operators, so a hostile table costs time bounded by its bytes, the glyph
// count and the master count. Any fault ends the whole read with
// FontException (an index outside a list with EListError); the font is
// filled only once every glyph has been interpreted in every master.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/stream.h"

namespace vf {

class TFontContainer;
class TItemVariationStore;

// The format's default maxstack, DICTs and charstrings alike.
constexpr int kCFF2StackSize = 513;

// An INDEX of the CFF2 form (32-bit count): item positions in the table.
struct TCFF2Index {
  struct TItem {
    int64_t Position = 0;  // from the table start
    int64_t Length = 0;
  };
  std::vector<TItem> fItems;
  int32_t fBias = 0;

  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  // Reads the INDEX at aOffset of aTable's aSize bytes.
  void Load(const uint8_t* aTable, int64_t aSize, int64_t aOffset);
};

class TFontDICTSelect : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override;
  void Load(const uint8_t* aTable, int64_t aSize, int64_t aOffset, int32_t aNumGlyphs);
  int32_t GetFontDICTIndex(int32_t aGlyphIndex) const;

  uint8_t fFormat = 0;
  int32_t fNumGlyphs = 0;
  std::vector<uint16_t> fMappings;
  struct TRange {
    int32_t First = 0;
    int32_t FontDICT = 0;
  };
  std::vector<TRange> fRanges;
  int32_t fSentinel = 0;
};

struct TCFF2PrivateDICT {
  TCFF2Index fLocalSubrINDEX;
  int32_t fVariationStoreIndex = 0;
};

class TCFF2Importer : public TObjectEx {
public:
  explicit TCFF2Importer(TFontContainer& aFontContainer);
  ~TCFF2Importer() override;
  std::string ClassName() const override { return "TCFF2Importer"; }
  TExceptionClass ExceptionClass() const override;

  // aStream holds the table from its position to its end.
  void LoadFromCFF2Table(TStream& aStream);

private:
  void ParseTopDICT(int64_t aOffset, int64_t aLength);
  void BuildOutlines();

  TFontContainer& fFontContainer;
  std::vector<uint8_t> fTable;
  int64_t fCharStringINDEXOffset = 0, fVariationStoreOffset = 0, fFontDICTINDEXOffset = 0,
          fFontDICTSelectOffset = 0;
  TCFF2Index fGlobalSubrINDEX, fCharStringINDEX, fFontDICTINDEX;
  std::unique_ptr<TFontDICTSelect> fFontDICTSelect;
  std::vector<TCFF2PrivateDICT> fPrivateDICTs;
  std::unique_ptr<TItemVariationStore> fItemVariationStore;
};

}  // namespace vf
