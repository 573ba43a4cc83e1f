// The base of the CFF objects and the INDEX structures of a CFF table: the
// item streams of the Top DICT, CharStrings and Subrs INDEXes, and the string
// INDEXes (Name INDEX, String INDEX) with the standard strings.
//
// Reading an INDEX checks its count, offset size and every offset against the
// bytes that remain before anything is allocated: offsets start at 1, never
// fall, and the last one stays inside the data, so the items together never
// take more memory than the input; an INDEX whose items must hold bytes
// (every charstring ends in endchar) holds at most one item a byte, so that
// equal offsets buy no glyphs. A damaged INDEX raises FontException.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"

namespace vf {

class TCFFFont;
class TCFFFontEntry;

constexpr int kCFFStandardStringCount = 391;
// SIDs 0 to 390.
const std::array<std::string_view, kCFFStandardStringCount>& CFFStandardStrings();
// The SID of a standard string (exact, case-sensitive), or -1.
int CFFStandardStringSID(std::string_view aString);
// The characters a PostScript name may hold: 33 to 126 other than % ( ) / < > [ ] { }.
std::string CFFPostScriptCharacters(std::string_view aString);

class TCFFObject : public TObjectEx {
public:
  TCFFObject(TCFFFont* aParent, TCFFFontEntry* aEntry) : fParent(aParent), fEntry(aEntry) {}
  std::string ClassName() const override { return "TCFFObject"; }
  uint32_t LogTag() const override;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  virtual void Clear() {}
  virtual void LoadFromStream(TStream& aStream) = 0;
  virtual void SaveToStream(TStream& aStream) = 0;

  TCFFFont* fParent;       // not owned
  TCFFFontEntry* fEntry;   // not owned
};

// An INDEX: count (u16), offSize (u8), count + 1 offsets, the items.
class TAbstractCFFIndex : public TCFFObject {
public:
  using TCFFObject::TCFFObject;
  std::string ClassName() const override { return "TAbstractCFFIndex"; }

  virtual int32_t GetCount() const = 0;
  virtual int64_t GetItemSize(int32_t aIndex) const = 0;
  // Reads item aIndex of aSize bytes from the stream's position.
  virtual void LoadItem(int32_t aIndex, TStream& aStream, int64_t aSize) = 0;
  virtual void SaveItem(int32_t aIndex, TStream& aStream) = 0;

  // Leaves the stream after the data of the INDEX.
  void LoadFromStream(TStream& aStream) override;
  // Raises "Too many items to store" above 65,535 items.
  void SaveToStream(TStream& aStream) override;
  // The offset size that the written INDEX uses for items of aTotal bytes.
  static int OffSizeFor(int64_t aTotal, int64_t aCount);

protected:
  // Called once the count is known and checked, before the items load.
  virtual void PrepareItems(int32_t) {}
  // Loads the items, whose data starts at aDataStart; item i lies at
  // aOffsets[i] - 1 to aOffsets[i + 1] - 1 from there (checked). Calls
  // LoadItem for each unless overridden.
  virtual void LoadItems(TStream& aStream, int64_t aDataStart, const std::vector<int64_t>& aOffsets);
  // The bytes every item holds at least: an INDEX whose data is smaller
  // than its count times this is refused before its items load.
  virtual int64_t MinimumItemSize() const { return 0; }
  // Writes the items' data after the offsets: SaveItem for each unless overridden.
  virtual void SaveItems(TStream& aStream);
};

// The items of a read INDEX are spans over the INDEX's data: in place in
// the font's bytes when they stay as long as the font (TCFFFont::
// LoadFromBytes), else over one copy read in one piece. Items added for
// writing are streams of their own.
class TCFFStreamIndex : public TAbstractCFFIndex {
public:
  using TAbstractCFFIndex::TAbstractCFFIndex;
  std::string ClassName() const override { return "TCFFStreamIndex"; }

  void Clear() override;
  int32_t GetCount() const override { return static_cast<int32_t>(fItems.size()); }
  int64_t GetItemSize(int32_t aIndex) const override;
  void LoadItem(int32_t aIndex, TStream& aStream, int64_t aSize) override;
  void SaveItem(int32_t aIndex, TStream& aStream) override;

  // Item aIndex's bytes, valid until the INDEX changes; an index outside the
  // INDEX raises EListError.
  std::span<const uint8_t> ItemBytes(int32_t aIndex) const;
  // A new item at the end, written through the stream.
  TMemoryStream& AddItem();
  // The INDEX holds the items of aSizes bytes each, laid end to end in
  // aBytes, in place of what it held.
  void AssignItems(std::vector<uint8_t> aBytes, const std::vector<int64_t>& aSizes);

protected:
  void PrepareItems(int32_t aCount) override;
  void LoadItems(TStream& aStream, int64_t aDataStart, const std::vector<int64_t>& aOffsets) override;
  void SaveItems(TStream& aStream) override;

private:
  struct TItem {
    int64_t Offset = 0;  // into fData, when Owned is empty
    int64_t Size = 0;
    std::unique_ptr<TMemoryStream> Owned;
  };
  std::vector<TItem> fItems;
  std::vector<uint8_t> fBytes;
  const uint8_t* fData = nullptr;  // the read items' data: fBytes or the font's bytes
};

class TCFFTopDictIndex : public TCFFStreamIndex {
public:
  using TCFFStreamIndex::TCFFStreamIndex;
  std::string ClassName() const override { return "TCFFTopDictIndex"; }
};

class TCFFSubroutines : public TCFFStreamIndex {
public:
  using TCFFStreamIndex::TCFFStreamIndex;
  std::string ClassName() const override { return "TCFFSubroutines"; }

  void Clear() override {
    TCFFStreamIndex::Clear();
    fBias = 0;
  }
  // 0 for charstring type 1; else 107, 1131 or 32768 by the subroutine count.
  void CalculateBias(int32_t aCharstringType);

  int32_t fBias = 0;
};

// Strings in insertion order. A new index adds each string once (exact
// match); after InitForLoading it keeps every string read, duplicates too.
class TCFFStringIndex : public TAbstractCFFIndex {
public:
  using TAbstractCFFIndex::TAbstractCFFIndex;
  std::string ClassName() const override { return "TCFFStringIndex"; }

  void Clear() override;
  void InitForLoading() { fLoading = true; }
  int32_t GetCount() const override { return static_cast<int32_t>(fStrings.size()); }
  int64_t GetItemSize(int32_t aIndex) const override;
  void LoadItem(int32_t aIndex, TStream& aStream, int64_t aSize) override;
  void SaveItem(int32_t aIndex, TStream& aStream) override;

  // Reduces aString to PostScript-name characters, adds it when it is not
  // there yet and returns its insertion number.
  int32_t AddUnique(std::string_view aString);
  // An index outside the INDEX raises EListError.
  const std::string& GetString(int32_t aIndex) const;

private:
  std::vector<std::string> fStrings;
  std::unordered_map<std::string, int32_t> fNumbers;
  bool fLoading = false;
};

}  // namespace vf
