// Result sets: the rows a category produces for a font and the glyph lists
// show. A row stands for a glyph, a character (a code point mapped to a
// glyph) or a colour-glyph member with its palette entry; its row data
// answers what the lists ask for painting, captions, hints, grouping and
// sorting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"

namespace vf {

class TGlyphContainer;
class TCharacterContainer;
class TBaseLayer;
class TResultSet;

class TAbstractRowData : public TObjectEx {
public:
  explicit TAbstractRowData(TGlyphContainer* aContainer) : fGlyphContainer(aContainer) {}
  std::string ClassName() const override { return "TAbstractRowData"; }

  TGlyphContainer* GlyphContainer() const { return fGlyphContainer; }

  virtual bool GetMissingOutlines() const = 0;
  virtual int32_t GetId() const = 0;
  // -1 for none.
  virtual int32_t GetCodePoint() const = 0;
  virtual std::string GetCodePointsAsString() const = 0;
  virtual bool GetIsIncomplete() const = 0;
  virtual TCharacterContainer* GetCharacterContainer() const { return nullptr; }

  int32_t GlyphIndex() const;
  const std::string& Name() const;
  TTagType GlyphTagType() const;
  int32_t GlyphTagData() const;
  // The outline kind of the default master layer; gtEmpty without one.
  TGlyphType MasterOutlineType() const;
  bool HasColor() const;
  // Default master layer metrics, rounded; side bearings on the slanted
  // outline. 0 without a default master.
  int32_t Width() const;
  int32_t LSB() const;
  int32_t RSB() const;

  // The row's code point as text; symbol fonts show only U+F020..U+F07E (as
  // ASCII); no code point gives a space.
  std::string CodePointsAsChar(bool aSymbol) const;
  // "Glyph #<index> - <outline kind at aLayer> - <name>".
  std::string GetHint(const TBaseLayer* aLayer) const;

protected:
  TGlyphContainer* fGlyphContainer;
};

class TRowGlyphData : public TAbstractRowData {
public:
  // From this many code points on, a glyph's code-point text is their count.
  static constexpr int cMaxListedCodePoints = 2500;

  using TAbstractRowData::TAbstractRowData;
  std::string ClassName() const override { return "TRowGlyphData"; }
  bool GetMissingOutlines() const override;
  int32_t GetId() const override;
  int32_t GetCodePoint() const override;
  std::string GetCodePointsAsString() const override;
  bool GetIsIncomplete() const override;
};

class TRowCharacterData : public TAbstractRowData {
public:
  // The character's glyph is the row's glyph.
  explicit TRowCharacterData(TCharacterContainer* aContainer);
  std::string ClassName() const override { return "TRowCharacterData"; }
  bool GetMissingOutlines() const override;
  int32_t GetId() const override;
  int32_t GetCodePoint() const override;
  std::string GetCodePointsAsString() const override;
  bool GetIsIncomplete() const override;
  TCharacterContainer* GetCharacterContainer() const override { return fCharacterContainer; }

private:
  TCharacterContainer* fCharacterContainer;
};

class TRowColorGlyphData : public TRowGlyphData {
public:
  TRowColorGlyphData(TGlyphContainer* aContainer, uint32_t aPaletteEntryIndex)
      : TRowGlyphData(aContainer), fPaletteEntryIndex(aPaletteEntryIndex) {}
  std::string ClassName() const override { return "TRowColorGlyphData"; }
  uint32_t PaletteEntryIndex() const { return fPaletteEntryIndex; }

private:
  uint32_t fPaletteEntryIndex;
};

class TRow : public TObjectEx {
public:
  // Each makes the row data and appends the row to aResultSet, which keeps it.
  static TRow& Create(TResultSet& aResultSet, TCharacterContainer* aChar);
  static TRow& Create(TResultSet& aResultSet, TGlyphContainer* aGlyph);
  static TRow& Create(TResultSet& aResultSet, TGlyphContainer* aGlyph, uint32_t aPaletteEntryIndex);
  ~TRow() override;
  TRow(const TRow&) = delete;
  TRow& operator=(const TRow&) = delete;
  std::string ClassName() const override { return "TRow"; }

  int32_t GroupId() const { return fGroupId; }
  void SetGroupId(int32_t aValue) { fGroupId = aValue; }
  TResultSet* ResultSet() const { return fResultSet; }
  TAbstractRowData& RowData() const { return *fRowData; }

  int32_t GlyphIndex() const { return fRowData->GlyphIndex(); }
  const std::string& Name() const { return fRowData->Name(); }
  int32_t Width() const { return fRowData->Width(); }
  int32_t LSB() const { return fRowData->LSB(); }
  int32_t RSB() const { return fRowData->RSB(); }
  // The caption of the row's group in its set.
  std::string GroupName() const;

private:
  TRow(TResultSet& aResultSet, std::unique_ptr<TAbstractRowData> aRowData);
  static TRow& Append(TResultSet& aResultSet, std::unique_ptr<TAbstractRowData> aRowData);

  int32_t fGroupId = 0;
  TResultSet* fResultSet;
  std::unique_ptr<TAbstractRowData> fRowData;
};

// Group captions, each with its group id.
class TResultSetGroups {
public:
  struct TGroup {
    int32_t Id;
    std::string Caption;
  };

  void Add(int32_t aIndex, const std::string& aCaption) { fGroups.push_back({aIndex, aCaption}); }
  // The caption of the first group with that id; empty when none.
  std::string GetGroupCaption(int32_t aIndex) const;
  const std::vector<TGroup>& Captions() const { return fGroups; }
  const std::string& Name() const { return fName; }
  void SetName(const std::string& aName) { fName = aName; }
  int Count() const { return static_cast<int>(fGroups.size()); }
  bool HasGrouping() const { return Count() > 0; }

private:
  std::vector<TGroup> fGroups;
  std::string fName;
};

class TResultSet : public TObjectEx {
public:
  // An owning set frees its rows.
  explicit TResultSet(bool aOwns = true);
  ~TResultSet() override;
  TResultSet(const TResultSet&) = delete;
  TResultSet& operator=(const TResultSet&) = delete;
  std::string ClassName() const override { return "TResultSet"; }

  int Count() const { return static_cast<int>(fRows.size()); }
  bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  // Raises for an index outside the rows.
  TRow& Items(int aIndex) const;
  TRow& operator[](int aIndex) const { return Items(aIndex); }
  const std::vector<TRow*>& Rows() const { return fRows; }
  bool OwnsRows() const { return fOwns; }

  TResultSetGroups& Groups() const { return *fGroups; }
  const std::string& Caption() const { return fCaption; }
  void SetCaption(const std::string& aCaption) { fCaption = aCaption; }

  // Adds a row; an owning set takes it over.
  void Add(TRow* aRow);

protected:
  std::vector<TRow*> fRows;

private:
  bool fOwns;
  std::unique_ptr<TResultSetGroups> fGroups;
  std::string fCaption;
};

// A set that refers to rows owned by another set.
class TVirtualResultSet : public TResultSet {
public:
  TVirtualResultSet() : TResultSet(false) {}
  // The rows of aResultSet, in its order.
  static std::unique_ptr<TVirtualResultSet> CreateFrom(const TResultSet& aResultSet);
  std::string ClassName() const override { return "TVirtualResultSet"; }
  // Ascending by group id.
  void SortByGroupId();
  // Sorts the rows with a strict weak order (stable: ties keep their order).
  void Sort(const std::function<bool(const TRow&, const TRow&)>& aLess);
};

}  // namespace vf
