// Glyph ranges and class definitions: the building blocks of the ClassDef and
// Coverage tables of the layout tables.
//
// TGlyphIdList is an ordered glyph list, TGlyphClassList a list of glyph/class
// pairs, and the glyph-range lists turn a glyph list into runs of consecutive
// IDs (ClassDef and Coverage format 2 records). TOTClassDef is the in-memory
// class definition; class 0 is its first class and holds the glyphs that no
// other class lists. Coverage tables are read into and written from a
// TGlyphIdList in coverage order.
//
// Both tables are written in their smaller form: format 1 only when it is
// strictly shorter than format 2.
//
// Reading outside data: every count is checked against the bytes that remain
// before anything is allocated; glyph IDs at or above the font's glyph count
// are dropped (with a warning) before a range is expanded, and ranges are
// taken in glyph order, each cut to the glyphs above those listed before, so a
// hostile table costs at most one entry per glyph of the font. Truncated tables raise FontException
// with a message that names the table and what was missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

using GlyphID = uint16_t;

// The number of glyphs a table may refer to when the font's count is unknown.
inline constexpr int cMaxGlyphCount = 65536;

// --- byte order of whole arrays

// Exchanges the two bytes of every 16-bit unit in place; an odd byte count
// raises "Invalid swap count" before anything changes.
void SwapBuffer16(void* aBuffer, size_t aByteCount);
// Reverses the four bytes of every 32-bit unit; the count must divide by 4.
void SwapBuffer32(void* aBuffer, size_t aByteCount);
inline void SwapValue16(uint16_t& aValue) { aValue = SwapWord(aValue); }
inline void SwapValue16(int16_t& aValue) { aValue = SwapSmallInt(aValue); }
inline void SwapValue32(uint32_t& aValue) { aValue = SwapCardinal(aValue); }
inline void SwapValue32(int32_t& aValue) { aValue = SwapInteger(aValue); }
inline int16_t SwappedInt16(int16_t aValue) { return SwapSmallInt(aValue); }
inline uint32_t SwappedUInt32(uint32_t aValue) { return SwapCardinal(aValue); }

// --- glyph lists

class TGlyphIdList {
public:
  TGlyphIdList() = default;
  TGlyphIdList(std::initializer_list<GlyphID> aIds) : fItems(aIds) {}
  virtual ~TGlyphIdList() = default;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  GlyphID operator[](int aIndex) const { return fItems[CheckIndex(aIndex)]; }
  GlyphID Get(int aIndex) const { return fItems[CheckIndex(aIndex)]; }
  int Add(GlyphID aId) {
    fItems.push_back(aId);
    return Count() - 1;
  }
  void Insert(int aIndex, GlyphID aId);
  void Delete(int aIndex);
  int IndexOf(GlyphID aId) const;
  void Clear() { fItems.clear(); }
  void Sort();
  void Reserve(size_t aCount) { fItems.reserve(aCount); }
  const std::vector<GlyphID>& Items() const { return fItems; }
  std::vector<GlyphID>::const_iterator begin() const { return fItems.begin(); }
  std::vector<GlyphID>::const_iterator end() const { return fItems.end(); }
  bool operator==(const TGlyphIdList& o) const { return fItems == o.fItems; }

protected:
  size_t CheckIndex(int aIndex) const;  // raises EArgumentOutOfRangeException
  std::vector<GlyphID> fItems;
};

struct TGlyphClassEntry {
  int32_t GlyphId = 0;
  int32_t ClassId = 0;
};

class TGlyphClassList {
public:
  void AddGlyphList(const TGlyphIdList& aGlyphList, int32_t aClassId);
  // The class of the first entry with the glyph; 0 when there is none.
  int32_t GlyphClass(int32_t aGlyphId) const;
  // By glyph; entries of one glyph keep their order.
  void SortByGlyphId();
  int Count() const { return static_cast<int>(fItems.size()); }
  const TGlyphClassEntry& operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }

private:
  std::vector<TGlyphClassEntry> fItems;
};

// --- glyph ranges

struct TGlyphRangeEntry {
  int32_t StartGlyph = 0;  // inclusive
  int32_t EndGlyph = 0;    // inclusive
  int32_t Data = 0;        // class number or start coverage index
};

class TAbstractGlyphRangeList {
public:
  virtual ~TAbstractGlyphRangeList() = default;

  // Appends the runs of consecutive IDs of the list, in list order (callers
  // sort first); a repeated ID closes a run and opens one at the same glyph.
  void Assign(const TGlyphIdList& aGlyphList);
  // Fills Data of a newly closed range.
  virtual void AssignRangeData(TGlyphRangeEntry& aEntry);
  virtual void SortByRange();

  int Count() const { return static_cast<int>(fItems.size()); }
  const TGlyphRangeEntry& operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  void Clear() { fItems.clear(); }

protected:
  std::vector<TGlyphRangeEntry> fItems;
};

// Ranges of one class: Data is the class number.
class TClassRangeList : public TAbstractGlyphRangeList {
public:
  int32_t fClassId = 0;
  void AssignRangeData(TGlyphRangeEntry& aEntry) override;
};

// Coverage format 2 ranges: Data is the coverage index of the first glyph.
class TCoverageRangeList : public TAbstractGlyphRangeList {
public:
  int32_t fCoverageIndex = 0;
  void AssignRangeData(TGlyphRangeEntry& aEntry) override;
  // Sorts by start glyph, then numbers the ranges' coverage indexes from 0.
  void SortByRange() override;
};

// --- class definitions

class TOTGlyphClass : public TGlyphIdList {
public:
  void Assign(const TOTGlyphClass& aObject) { fItems = aObject.fItems; }
  void SortClass() { Sort(); }
  // Removes the first occurrence; false when the glyph is not listed.
  bool Remove(GlyphID aId);
};

class TOTGlyphClassList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TOTGlyphClass& operator[](int aIndex) const;  // raises EArgumentOutOfRangeException
  TOTGlyphClass& Add();
  void Clear() { fItems.clear(); }
  void Assign(const TOTGlyphClassList& aObject);
  void SortClasses();

private:
  std::vector<std::unique_ptr<TOTGlyphClass>> fItems;
};

class TOTClassDef : public TObjectEx {
public:
  TOTClassDef();

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  // Leaves one empty class 0.
  void Clear();
  // Leaves no class at all.
  void ClearFull() { fClasses.Clear(); }
  int GetClassCount() const { return fClasses.Count(); }
  TOTGlyphClass& GetClass(int aIndex) const { return fClasses[aIndex]; }
  // The first class, class 0 included, that lists the glyph; -1 when none.
  int ClassOf(int32_t aGlyphId) const;
  // Appends empty classes until class aClassId exists.
  void ForceClass(int aClassId);
  void AddSingle(int aClassId, GlyphID aGlyphId);
  void ForceValue(int aClassId, GlyphID aValue) { AddSingle(aClassId, aValue); }
  // Every glyph from aStart to aEnd inclusive; nothing when aEnd < aStart.
  void AddRange(int aClassId, GlyphID aStart, GlyphID aEnd);
  // A new last class with the glyph indexes of a glyph class of the feature
  // set, in its order. TClass has the list fGlyphs of glyphs, each answering
  // GetGlyphIndex().
  template <class TClass>
  void AddFromGlyphClass(const TClass& aClass) {
    TOTGlyphClass& c = fClasses.Add();
    for (const auto* glyph : aClass.fGlyphs) c.Add(static_cast<GlyphID>(glyph->GetGlyphIndex()));
  }
  // Moves the first occurrence of the glyph from one class to the other.
  void MoveToClass(GlyphID aGlyphId, int aOldClass, int aNewClass);
  void Assign(const TOTClassDef& aClassDef) { fClasses.Assign(aClassDef.fClasses); }

  // A ClassDef table at the stream's position. aGlyphCount bounds the glyph
  // IDs that are taken in. Unknown formats leave the definition cleared.
  void LoadFromStream(TStream& aStream, int aGlyphCount = cMaxGlyphCount);
  // The smaller of formats 1 and 2; this sorts every class's glyph list.
  void SaveToStream(TStream& aStream);

  void ReadFormat1(TStream& aStream, int aGlyphCount);
  void ReadFormat2(TStream& aStream, int aGlyphCount);
  // Each form, without the choice: false when the form cannot hold the classes.
  bool WriteFormat1(TStream& aStream) const;
  bool WriteFormat2(TStream& aStream);

  TOTGlyphClassList fClasses;
};

// --- coverage tables

// A Coverage table at the stream's position, in coverage order. Glyph IDs at
// or above aGlyphCount and ranges that go back over glyphs already covered
// are dropped with a warning; an unknown format raises FontException.
void LoadCoverageFromStream(TStream& aStream, TGlyphIdList& aGlyphs, int aGlyphCount = cMaxGlyphCount);
// The smaller of formats 1 and 2 for the glyphs in coverage order (which
// should be ascending); FontException when neither form can hold them.
void SaveCoverageToStream(TStream& aStream, const TGlyphIdList& aGlyphs);

}  // namespace vf
