// TCFFFont: a CFF FontSet in memory (header, Name, Top DICT, String and
// Global Subr INDEXes, per font its Top DICT, charset, CharStrings, Private
// DICT with local subroutines and, CID-keyed, FDArray and FDSelect).
//
// Reading takes the first font of the set; its glyph outlines are produced on
// request by the charstring interpreter. Writing produces one font, its glyphs
// taken from the font's glyph source: name-keyed, or CID-keyed when there are
// more glyph names than string ids. Truncated data and
// offsets past the end raise FontException, and every count read (charset and
// FDSelect ranges) is bounded by the glyph count of the CharStrings INDEX.
// DICTs may point many times at the same bytes (every Font DICT at one Subrs
// INDEX): what the INDEXes and Font DICTs read takes at most 16 times the
// table's bytes and 4 MB, else the table is refused. Subroutines let a few
// bytes run many operations, so all glyphs together run at most
// kCFFBaseOperationBudget operands and operators plus kCFFOperationsPerByte
// a byte of the table (real fonts run under two a byte); reading checks this
// once for every glyph before any glyph is made, and refuses the table past
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "sfnt/cffindex.h"
#include "sfnt/charstring.h"

namespace vf {

class TOutlineElements;
class TCFFFontEntry;

// The operation budget of all glyphs of a font together (see above).
constexpr int64_t kCFFBaseOperationBudget = 2'000'000;
constexpr int64_t kCFFOperationsPerByte = 16;

using TCFFFontEntryList = std::vector<std::unique_ptr<TCFFFontEntry>>;
// Where the readers' warnings go besides the warning collector.
using TCFFWarningSink = std::function<void(const std::string&)>;

class TCFFEncoding : public TCFFObject {
public:
  using TCFFObject::TCFFObject;
  std::string ClassName() const override { return "TCFFEncoding"; }
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) override;
};

class TCFFCharset : public TCFFObject {
public:
  using TCFFObject::TCFFObject;
  std::string ClassName() const override { return "TCFFCharset"; }
  void Clear() override { fGlyphNames.clear(); }
  // Needs the glyph count of the entry's CharStrings.
  void LoadFromStream(TStream& aStream) override;
  // Format 0: the SID of every glyph name from glyph 1 on.
  void SaveToStream(TStream& aStream) override;

  void Add(const std::string& aName) { fGlyphNames.push_back(aName); }
  const std::string& GetGlyphName(int32_t aIndex) const;
  void SetGlyphName(int32_t aIndex, const std::string& aName);
  int32_t Count() const { return static_cast<int32_t>(fGlyphNames.size()); }

  std::vector<std::string> fGlyphNames;
};

class TCFFFDSelect : public TCFFObject {
public:
  using TCFFObject::TCFFObject;
  std::string ClassName() const override { return "TCFFFDSelect"; }
  void Clear() override { fEntries.clear(); }
  void LoadFromStream(TStream& aStream) override;
  // CID-keyed fonts are read only: reports to the assertion hook, writes nothing.
  void SaveToStream(TStream& aStream) override;
  // The Font DICT number of aGlyph; a glyph outside the list raises EListError.
  int32_t GetItem(int32_t aGlyph) const;

  std::vector<int32_t> fEntries;
};

class TCFFFDArray : public TAbstractCFFIndex {
public:
  using TAbstractCFFIndex::TAbstractCFFIndex;
  std::string ClassName() const override { return "TCFFFDArray"; }
  void Clear() override { fEntries.clear(); }
  int32_t GetCount() const override { return static_cast<int32_t>(fEntries.size()); }
  int64_t GetItemSize(int32_t) const override { return 0; }
  // Reads the Font DICT as a new entry; needs the whole CFF data (fData).
  void LoadItem(int32_t aIndex, TStream& aStream, int64_t aSize) override;
  // Raises "Not supported!".
  void SaveItem(int32_t aIndex, TStream& aStream) override;
  // An index outside the array raises EListError.
  TCFFFontEntry& GetItem(int32_t aIndex) const;

  TCFFFontEntryList fEntries;
  TStream* fData = nullptr;  // the whole CFF data while loading
};

struct TCFFFontEntrySaveStreams {
  TMemoryStream fCharSetStream, fCharStringStream, fEncodingStream, fSubroutineStream, fPrivateDictStream;
  // CID-keyed: the FDSelect and the FDArray INDEX of one Font DICT.
  TMemoryStream fFDSelectStream, fFDArrayStream;
  void Rewind();
};

struct TCFFFontSaveStreams {
  TMemoryStream fNonStdStringStream, fSubrsGlobalStream;
  void Rewind();
  void Clear();
};

class TCFFFontEntry : public TCFFObject {
public:
  explicit TCFFFontEntry(TCFFFont* aParent);
  ~TCFFFontEntry() override;
  std::string ClassName() const override { return "TCFFFontEntry"; }

  // Not used: an entry reads through the DICT form below.
  void LoadFromStream(TStream&) override {}
  // Reads a Top DICT (or, aFontDict, a Font DICT of an FDArray) into the entry.
  void LoadFromStream(TStream& aFontStream, TMemoryStream& aDictStream, bool aFontDict = false);
  // Glyph names beyond what 16-bit string ids can name make the entry
  // CID-keyed (Adobe-Identity-0, glyph index = CID, one Font DICT).
  void PrepareForSave();
  void SaveDictToStream(TStream& aStream, int64_t aAssumedOffset);
  void SavePrivateDict(TStream& aStream);
  // The charset, CharStrings and Private DICT at their offsets.
  void SaveToStream(TStream& aStream) override;
  // The bytes SaveToStream writes from the start of the table on, once prepared.
  int64_t SavedSize() const;
  int32_t GetGlyphCount() const;
  // Fills aTarget with the outline of glyph aIndex. A composite (endchar with
  // four operands) becomes two components whose glyphs aStandardEncoding
  // gives; a code without a glyph raises FontException.
  void GetGlyphOutline(int32_t aIndex, const TStandardEncodingGlyph& aStandardEncoding, TOutlineElements& aTarget);
  // The same with aReader, a charstring reader of this font entry's own
  // (one a thread: a reader keeps the state of the glyph it reads).
  void GetGlyphOutlineWith(TCFFCharStrings& aReader, int32_t aIndex, const TStandardEncodingGlyph& aStandardEncoding,
                           TOutlineElements& aTarget);
  // Runs every glyph's charstring once without an outline; past aBudget
  // operands and operators for all glyphs together raises FontException.
  void CheckOperationBudget(int64_t aBudget);

  std::string fFontName, fVersion, fCopyright, fFullFontName, fFamilyName, fWeight;
  bool fIsFixedPitch = false;
  double fItalicAngle = 0;
  int32_t fUnderlinePosition = -100;
  int32_t fUnderlineThickness = 50;
  int32_t fCharStringType = 2;
  TDoubleRect fFontBBox;  // Left, Top, Right, Bottom: xMin, yMin, xMax, yMax
  TCM Matrix2;
  bool fIsCID = false;
  double fBlueScale = 0.039625;
  double fBlueShift = 7;
  double fBlueFuzz = 1;
  double fExpansionFactor = 0.06;
  bool fForceBold = false;
  int32_t fDefaultWidthX = 0;
  int32_t fNominalWidthX = 0;

  std::unique_ptr<TCFFEncoding> fEncoding;
  std::unique_ptr<TCFFCharset> fCharSet;
  std::unique_ptr<TCFFCharStrings> fCharStrings;
  std::unique_ptr<TCFFSubroutines> fSubr;
  std::unique_ptr<TCFFFDSelect> fFDSelect;
  std::unique_ptr<TCFFFDArray> fFDArray;
  std::unique_ptr<TCFFFontEntrySaveStreams> fSaveStreams;

  int64_t fOffsetCharset = 0;
  int64_t fOffsetCharStrings = 0;
  int64_t fOffsetPrivate = 0;
  int64_t fOffsetFDSelect = 0;
  int64_t fOffsetFDArray = 0;

private:
  void SaveCIDDictToStream(TStream& aStream, int64_t aAssumedOffset);
  void WriteNamesAndMetrics(TStream& aDict);
  bool fPrepared = false;
};

class TCFFFont : public TObjectEx {
public:
  TCFFFont();
  ~TCFFFont() override;
  std::string ClassName() const override { return "TCFFFont"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  // Reads the FontSet at the stream's position to the end of the stream.
  void LoadFromStream(TStream& aStream);
  // Reads the FontSet of aSize bytes at aData. With aKeepsBytes the bytes
  // stay, unchanged, as long as the font: its INDEXes read their items in
  // place. Else the bytes need to last only for the call.
  void LoadFromBytes(const uint8_t* aData, int64_t aSize, bool aKeepsBytes = false);
  // While the font is read in place: the bytes aStream reads, when it is the
  // stream of the font's bytes; else nullptr.
  const uint8_t* InPlaceBytes(const TStream& aStream) const {
    return &aStream == fInPlaceStream ? fInPlaceBytes : nullptr;
  }
  // Writes one font; its glyphs come from fGlyphSource.
  void SaveToStream(TStream& aStream);
  TCFFFontEntry& AddEntry();
  TCFFFontEntry& GetItem(int32_t aIndex) const;
  int32_t Count() const { return static_cast<int32_t>(fFonts.size()); }
  void Clear();
  std::string GetStringBySID(int32_t aSID) const;
  int32_t SetStringBySID(const std::string& aString);
  // Counts aBytes against what one read may take; raises FontException past it.
  void ChargeRead(int64_t aBytes);
  // Hands a reader's warning to the warning collector and to fOnWarning.
  void Warning(std::string_view aFormat, const TFormatArgs& aArgs) const;

  TCFFFontEntryList fFonts;
  std::unique_ptr<TCFFStringIndex> fNonStdStrings;
  std::unique_ptr<TCFFSubroutines> fSubrsGlobal;
  std::unique_ptr<TCFFFontSaveStreams> fSaveStreams;
  int32_t fUnitsPerEm = 1000;
  // Takes ownership of aSource and makes it the writer's glyph source.
  void SetGlyphSource(std::unique_ptr<ICFFGlyphSource> aSource);

  // The glyphs the writer takes; not owned (see SetGlyphSource).
  const ICFFGlyphSource* fGlyphSource = nullptr;
  TCFFWarningSink fOnWarning;

private:
  int64_t fReadBudget = INT64_MAX;
  std::unique_ptr<ICFFGlyphSource> fOwnedGlyphSource;
  // Set while LoadFromBytes reads bytes that stay (see InPlaceBytes).
  const TStream* fInPlaceStream = nullptr;
  const uint8_t* fInPlaceBytes = nullptr;
};

// A stream that takes everything and keeps nothing.
class TDevNullStream : public TStream {
public:
  int64_t Read(void*, int64_t) override { return -1; }
  int64_t Write(const void*, int64_t aCount) override { return aCount; }
  int64_t Seek(int64_t, TSeekOrigin) override { return -1; }
  int64_t Size() override { return 0; }
  void SetSize(int64_t) override {}
};

}  // namespace vf
