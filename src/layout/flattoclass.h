// Flat-to-class kerning conversion: flat GPOS pair items (one first glyph,
// one second glyph) and single adjustments per glyph turned into items of
// glyph classes where many of them share a value.
//
// The single converter gathers the items of a subtable by value and merges
// every group of four or more into one class item. The pair converter groups
// the left glyphs by their right side bearing and the right glyphs by their
// left side bearing (the default master's integer values), lays the flat
// pairs of each left group against each right group out as a grid, and
// repeatedly takes the value that most cells share, prunes the grid to the
// largest rectangle of cells holding only that value (dropping the line with
// the fewest such cells first) and replaces those pairs by one pair of
// classes, until no value is shared by four cells.
//
// Values are compared in every master: two items share a value only when
// they have layers for the same masters with the same values, and the class
// item made of them takes all of those layers. So a variable font keeps its
// kerning in every master.
//
// The flat pairs are found through a two-level search tree (first glyph,
// then second glyph, both by glyph index), which shrinks as pairs are
// converted; a grid is only built for a left and a right group that have a
// pair between them. Pairs taken into class pairs are removed from the
// subtable in one pass at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"
#include "layout/kerningclasses.h"

namespace vf {

class ILayoutFont;
class TOpenTypeFeatureSet;
class TAbstractFeatureSetLookup;
class TGPOSPairLookupSub;
class TGPOSSingleLookupSub;
class TGPOSPair;
class TGPOSSingle;
class TGPOSValueLayers;
class TGlyphContainer;
class TGlyphClass;
class TGlyphClassList;

class EKernConverterException : public Exception {
  using Exception::Exception;
};

// A new automatic class replaced by an identical class of the feature set,
// else added under a unique name made from aPrefix.
TGlyphClass* RegisterAutoClass(TGlyphClassList& aClasses, std::unique_ptr<TGlyphClass> aClass, const char* aPrefix);

// The same masters with the same values, whatever the order of the layers.
bool SameValueLayers(const TGPOSValueLayers& a, const TGPOSValueLayers& b);

class TAbstractKernConverter : public TObjectEx {
public:
  explicit TAbstractKernConverter(TOpenTypeFeatureSet* aFeatureSet);

  std::string ClassName() const override { return "TAbstractKernConverter"; }
  uint32_t LogTag() const override;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EKernConverterException>(); }

  ILayoutFont* fFontContainer;  // the feature set's font, not owned
  TOpenTypeFeatureSet* fFeatureSet;

  // The lookup pass, then the finishing step.
  void Convert();
  // Every single positioning lookup of the feature set to
  // ConvertSingleLookup, every pair positioning lookup to ConvertPairLookup,
  // each lookup's items sorted after.
  virtual void ConvertLookups();
  virtual void FinishConversion() {}
  virtual void ConvertPairLookupSub(TGPOSPairLookupSub&) {}
  virtual void ConvertSingleLookupSub(TGPOSSingleLookupSub&) {}
  // Each subtable to the subtable operation.
  virtual void ConvertPairLookup(TAbstractFeatureSetLookup& aLookup);
  virtual void ConvertSingleLookup(TAbstractFeatureSetLookup& aLookup);
};

// --- single adjustments

struct TSingleAdjArrayEntry {
  TGPOSSingle* fEntry;  // the item, in the subtable
};
using TSingleAdjArrayEntries = std::vector<TSingleAdjArrayEntry>;

// The items that share one value.
struct TSingeAdjArrayRow {
  std::unique_ptr<TGPOSValueLayers> fValue;
  TSingleAdjArrayEntries fEntries;
};
using TSingeAdjArray = std::vector<std::unique_ptr<TSingeAdjArrayRow>>;

class TAdvancedSingleToClassKernConverter : public TAbstractKernConverter {
public:
  using TAbstractKernConverter::TAbstractKernConverter;
  std::string ClassName() const override { return "TAdvancedSingleToClassKernConverter"; }

  // Items sharing a value, four or more, become one item of an automatic
  // class ("SingleClass..."; an identical class of the feature set is taken
  // instead) holding the items' glyphs in item order, appended to the
  // subtable; the items themselves go.
  void ConvertSingleLookupSub(TGPOSSingleLookupSub& aLookup) override;

  TGPOSSingleLookupSub* fLookup = nullptr;
  TSingeAdjArray fArray;
};

// --- pairs

struct TSearchTreeLevel2Node {
  TGlyphContainer* fGlyph;  // the second glyph
  int fGlyphIndex;
  bool fMarked = false;
  TGPOSPair* fPair;
};

struct TSearchTreeLevel1Node {
  std::vector<std::unique_ptr<TSearchTreeLevel2Node>> fLevel2;  // by second glyph index
  TGlyphContainer* fGlyph;                                      // the first glyph
  int fGlyphIndex;
};

class TKernPairSearchTree {
public:
  explicit TKernPairSearchTree(const ILayoutFont* aFont) : fFont(aFont) {}

  // By first glyph index.
  std::vector<std::unique_ptr<TSearchTreeLevel1Node>> fLevel1;

  // Sorts the subtable's items and adds every pair of two single-glyph
  // classes.
  void BuildFromLookup(TGPOSPairLookupSub& aLookup);
  bool FindPair(const TGlyphContainer* aLeftGlyph, const TGlyphContainer* aRightGlyph,
                TSearchTreeLevel2Node*& aNode) const;
  void Clear() { fLevel1.clear(); }
  // Drops the marked nodes and the first-level nodes left empty.
  void RemoveMarked();

private:
  const ILayoutFont* fFont;
};

class TKernGridColumn;

struct TKernGridCell {
  TKernGridColumn* fCol;
  bool fMarked = false;
  TGPOSPair* fPair = nullptr;              // the flat pair, when there is one
  TSearchTreeLevel2Node* fData = nullptr;  // its tree node
  TKernGridColumn* fRow;
};

// A column or a row of the grid.
class TKernGridColumn {
public:
  TKernGridColumn(TFontKerningClass* aClass, TGlyphContainer* aGlyph) : fClass(aClass), fGlyph(aGlyph) {}
  TFontKerningClass* fClass;  // the kerning class it comes from
  TGlyphContainer* fGlyph;
  // The cells in crossing order (not owned).
  std::vector<TKernGridCell*> fCells;
  int fWeight = 0;
};

struct TKernGridColumns {
  std::vector<std::unique_ptr<TKernGridColumn>> fItems;
  int fWeight = 0;
};

class TKernGrid : public TObjectEx {
public:
  std::string ClassName() const override { return "TKernGrid"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EKernConverterException>(); }

  std::vector<std::unique_ptr<TKernGridCell>> fCells;
  TKernGridColumns fColumns;
  TKernGridColumns fRows;
  // How many of the first columns and rows are visible.
  int fColCount = 0;
  int fRowCount = 0;

  void Clear();
  // Every column and row visible again.
  void Reset();
  TKernGridColumn* AddRow(TFontKerningClass* aClass, TGlyphContainer* aGlyph);
  TKernGridColumn* AddColumn(TFontKerningClass* aClass, TGlyphContainer* aGlyph);
  // The cell of a row and a column, appended to the grid, the row and the
  // column.
  TKernGridCell* AddCell(TKernGridColumn* aRow, TKernGridColumn* aCol);
  // Among the visible ones; raises outside them.
  TKernGridColumn* GetColumn(int aIndex) const;
  TKernGridColumn* GetRow(int aIndex) const;
  // Each visible line's weight: its marked cells in visible crossing lines.
  void CalculateWeights();
  // Exchanges the line with the last visible one of its kind (in the grid
  // and in the cell lists of every crossing line) and makes it invisible.
  void HideColumn(int aIndex);
  void HideColumn(const TKernGridColumn* aColumn);
  void HideRow(int aIndex);
  void HideRow(const TKernGridColumn* aRow);
  // The pairs of every visible cell, taken out of the grid: the cells keep
  // no pair and their tree nodes are marked.
  void ExtractPairs(std::vector<TGPOSPair*>& aPairs);
  // Every visible cell is marked.
  bool AllVisibleMarked() const;

private:
  static void Hide(TKernGridColumns& aLines, int& aVisible, int aIndex, TKernGridColumns& aCrossing);
};

// A value shared by pairs: the first and the second glyph's value layers.
class TValuePair : public TObjectEx {
public:
  std::unique_ptr<TGPOSValueLayers> fValue1;
  std::unique_ptr<TGPOSValueLayers> fValue2;
  int fCount = 0;
};

class TValuePairList {
public:
  std::vector<std::unique_ptr<TValuePair>> fItems;
  // The pair with these values (copies appended when there is none),
  // counted once more.
  TValuePair* Reference(const TGPOSValueLayers& aValue1, const TGPOSValueLayers& aValue2);
  // Highest count first; equal counts keep their order.
  void SortByCountHighToLow();
};

class TAdvancedPairToClassKernConverter : public TAbstractKernConverter {
public:
  explicit TAdvancedPairToClassKernConverter(TOpenTypeFeatureSet* aFeatureSet);
  ~TAdvancedPairToClassKernConverter() override;
  std::string ClassName() const override { return "TAdvancedPairToClassKernConverter"; }

  void ConvertPairLookupSub(TGPOSPairLookupSub& aLookup) override;

  std::unique_ptr<TKernPairSearchTree> fSearchTree;
  std::unique_ptr<TKernGrid> fGrid;
  TGPOSPairLookupSub* fLookup = nullptr;
  std::unique_ptr<TFontKerningClasses> fClassesLeft;
  std::unique_ptr<TFontKerningClasses> fClassesRight;

private:
  // The left (right) glyphs of the flat pairs grouped by right (left) side
  // bearing.
  void BuildClasses();
  void BuildGrid(TFontKerningClass& aLeft, TFontKerningClass& aRight);
  void ProcessGrid();
  // A class of the glyphs for a new class pair: the single class of one
  // glyph, else an automatic class sorted by glyph index.
  TGlyphClass* ClassOf(std::vector<TGlyphContainer*> aGlyphs);

  // The pairs taken into class pairs, removed at the end.
  std::unordered_set<const TGPOSPair*> fConverted;
};

}  // namespace vf
