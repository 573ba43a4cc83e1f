/*
 * Reads a whole CFF table into font entries and writes one entry back as a table. Loading takes
 * the INDEX structures one after another, then lets the first font's Top DICT pull in the rest,
 * and ends by counting the charstrings' operations against a budget. Saving runs in fixed steps:
 * PrepareForSave fills side streams with charset, charstrings and Private DICT, SaveDictToStream
 * derives the offsets from their sizes, and the entry's SaveToStream writes them in that order.
 * Glyph names and DICT texts join the shared string INDEX as they are written, so it is saved only
 * after PrepareForSave.
 */
#include "sfnt/cfffont.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "fontdata/namingrules.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/fontinfo.h"
#include "foundation/parallel.h"
#include "foundation/rounding.h"
#include "outline/outlineelements.h"
#include "sfnt/cffdict.h"

namespace vf {

namespace {

[[noreturn]] void RaiseRange(int64_t aIndex) {
  RaiseExceptionOf<EListError>(SafeFormat("List index out of bounds (%d)", {aIndex}), std::source_location::current());
}

}  // namespace

// --- encoding, charset, FDSelect, FDArray

namespace {
// What a Font DICT's entry costs in memory beside its bytes.
constexpr int64_t kFontDictCost = 1024;
}  // namespace

void TCFFEncoding::LoadFromStream(TStream& aStream) { ReadByte(aStream); }

void TCFFEncoding::SaveToStream(TStream& aStream) {
  WriteByte(aStream, 0);
  WriteByte(aStream, 0);
}

void TCFFCharset::LoadFromStream(TStream& aStream) {
  Clear();
  // The count comes from the CharStrings, which have to be loaded before this.
  const int32_t glyphs = fEntry->GetGlyphCount();
  // Glyph 0 has no entry in the charset data, so its name is put in first and reading starts at
  // glyph 1.
  Add(".notdef");
  const auto nameOf = [&](uint32_t v) {
    return fEntry->fIsCID ? "cid" + std::to_string(v) : fParent->GetStringBySID(static_cast<int32_t>(v));
  };
  const uint8_t format = ReadByte(aStream);
  if (format == 0) {
    if (aStream.Remaining() < 2 * static_cast<int64_t>(glyphs - 1)) RaiseError("CFF charset truncated");
    for (int32_t g = 1; g < glyphs; ++g) Add(nameOf(ReadBigEndianWord(aStream)));
  } else if (format == 1 || format == 2) {
    // A range names first and the left ids after it: first 10 with left 2 adds ids 10, 11 and 12.
    // Each pass adds at least one name, so the loop ends, and a range reaching past the last glyph
    // is cut off.
    while (Count() < glyphs) {
      const uint32_t first = ReadBigEndianWord(aStream);
      const uint32_t left = format == 1 ? ReadByte(aStream) : ReadBigEndianWord(aStream);
      for (uint32_t v = first; v <= first + left && Count() < glyphs; ++v) Add(nameOf(v));
    }
  }
}

// Written as format 0, one string id per glyph from glyph 1 on. SetStringBySID may add the name to
// the font's string INDEX, so that INDEX must not be saved before this has run.
void TCFFCharset::SaveToStream(TStream& aStream) {
  WriteByte(aStream, 0);
  for (int32_t g = 1; g < Count(); ++g)
    WriteBigEndianWord(aStream, static_cast<uint16_t>(fParent->SetStringBySID(fGlyphNames[static_cast<size_t>(g)])));
}

const std::string& TCFFCharset::GetGlyphName(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) RaiseRange(aIndex);
  return fGlyphNames[static_cast<size_t>(aIndex)];
}

void TCFFCharset::SetGlyphName(int32_t aIndex, const std::string& aName) {
  if (aIndex < 0 || aIndex >= Count()) RaiseRange(aIndex);
  fGlyphNames[static_cast<size_t>(aIndex)] = aName;
}

void TCFFFDSelect::LoadFromStream(TStream& aStream) {
  Clear();
  const int32_t glyphs = fEntry->GetGlyphCount();
  const uint8_t format = ReadByte(aStream);
  if (format == 0) {
    if (aStream.Remaining() < glyphs) RaiseError("CFF FDSelect truncated");
    fEntries.resize(static_cast<size_t>(glyphs));
    for (int32_t& fd : fEntries) fd = ReadByte(aStream);
  } else if (format == 3) {
    const uint16_t ranges = ReadBigEndianWord(aStream);
    if (aStream.Remaining() < 3 * static_cast<int64_t>(ranges) + 2) RaiseError("CFF FDSelect truncated");
    fEntries.assign(static_cast<size_t>(glyphs), 0);
    int32_t first = ReadBigEndianWord(aStream);
    // A range ends where the next begins, so the word read after the Font DICT serves twice. The
    // values 0, 1, 5, 0, 9 give glyphs 0 to 4 Font DICT 1 and glyphs 5 to 8 Font DICT 0. Equal
    // bounds make an empty range; a range running past the last glyph is cut off.
    for (uint16_t r = 0; r < ranges; ++r) {
      const int32_t fd = ReadByte(aStream);
      const int32_t next = ReadBigEndianWord(aStream);
      if (next < first) RaiseError("CFF FDSelect ranges out of order");
      for (int32_t g = first; g < next && g < glyphs; ++g) fEntries[static_cast<size_t>(g)] = fd;
      first = next;
    }
  } else {
    fParent->RaiseError("Unsupported FDSelect format!");
  }
}

void TCFFFDSelect::SaveToStream(TStream&) { LogAssert(false, "Writing of CID fonts not supported yet!"); }

int32_t TCFFFDSelect::GetItem(int32_t aGlyph) const {
  if (aGlyph < 0 || aGlyph >= static_cast<int32_t>(fEntries.size())) RaiseRange(aGlyph);
  return fEntries[static_cast<size_t>(aGlyph)];
}

void TCFFFDArray::LoadItem(int32_t, TStream& aStream, int64_t aSize) {
  // The charge is made before anything is allocated, because an item of a few bytes still costs a
  // whole entry. A table of 10000 bytes starts with 16 * 10000 + 4194304 = 4354304 to spend,
  // enough for at most 4252 Font DICTs.
  fParent->ChargeRead(kFontDictCost);
  TMemoryStream dict;
  CFFSubStream(aStream, aStream.Position(), aSize, "Font DICT", dict);
  auto entry = std::make_unique<TCFFFontEntry>(fParent);
  // The type is copied before loading because the bias of the Font DICT's own Subrs is worked out
  // from it while its Private DICT is read.
  entry->fCharStringType = fEntry->fCharStringType;
  entry->LoadFromStream(*fData, dict, true);
  fEntries.push_back(std::move(entry));
}

void TCFFFDArray::SaveItem(int32_t, TStream&) { fParent->RaiseError("Not supported!"); }

TCFFFontEntry& TCFFFDArray::GetItem(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= GetCount()) RaiseRange(aIndex);
  return *fEntries[static_cast<size_t>(aIndex)];
}

// --- save streams

void TCFFFontEntrySaveStreams::Rewind() {
  for (TMemoryStream* s : {&fCharSetStream, &fCharStringStream, &fEncodingStream, &fSubroutineStream,
                           &fPrivateDictStream, &fFDSelectStream, &fFDArrayStream})
    s->SetPosition(0);
}

void TCFFFontSaveStreams::Rewind() {
  fNonStdStringStream.SetPosition(0);
  fSubrsGlobalStream.SetPosition(0);
}

void TCFFFontSaveStreams::Clear() {
  fNonStdStringStream.Clear();
  fSubrsGlobalStream.Clear();
}

// --- font entry

TCFFFontEntry::TCFFFontEntry(TCFFFont* aParent)
    : TCFFObject(aParent, this),
      Matrix2(kIdentityCM),
      fEncoding(std::make_unique<TCFFEncoding>(aParent, this)),
      fCharSet(std::make_unique<TCFFCharset>(aParent, this)),
      fCharStrings(std::make_unique<TCFFCharStrings>(aParent, this)),
      fSubr(std::make_unique<TCFFSubroutines>(aParent, this)),
      fFDSelect(std::make_unique<TCFFFDSelect>(aParent, this)),
      fFDArray(std::make_unique<TCFFFDArray>(aParent, this)) {}

TCFFFontEntry::~TCFFFontEntry() = default;

void TCFFFontEntry::LoadFromStream(TStream& aFontStream, TMemoryStream& aDictStream, bool aFontDict) {
  TCFFTopDICT dict(fParent, this, aFontDict);
  dict.LoadFromStream(aFontStream, aDictStream);
}

int32_t TCFFFontEntry::GetGlyphCount() const { return fCharStrings->GetCount(); }

void TCFFFontEntry::GetGlyphOutline(int32_t aIndex, const TStandardEncodingGlyph& aStandardEncoding,
                                    TOutlineElements& aTarget) {
  GetGlyphOutlineWith(*fCharStrings, aIndex, aStandardEncoding, aTarget);
}

// The glyph's bytes come from fCharStrings while aReader does the interpreting and holds the
// results, such as the composite codes. Callers can thus bring an interpreter of their own and
// leave the one stored in the entry untouched.
void TCFFFontEntry::GetGlyphOutlineWith(TCFFCharStrings& aReader, int32_t aIndex,
                                        const TStandardEncodingGlyph& aStandardEncoding, TOutlineElements& aTarget) {
  const TCFFSubroutines* local = fSubr.get();
  // A CID-keyed font keeps local subroutines per Font DICT: the glyph index selects a Font DICT
  // through FDSelect, and an index outside either list raises EListError.
  if (fIsCID) local = fFDArray->GetItem(fFDSelect->GetItem(aIndex)).fSubr.get();
  aReader.LoadGlyphFromStream(fCharStrings->ItemBytes(aIndex), local, aTarget);
  if (!aReader.fIsComposite) return;
  const int32_t accent = aReader.fCompositeCharacterCodeA, base = aReader.fCompositeCharacterCodeB;
  const int32_t accentGlyph = aStandardEncoding ? aStandardEncoding(accent) : -1;
  const int32_t baseGlyph = aStandardEncoding ? aStandardEncoding(base) : -1;
  if (accentGlyph < 0 || baseGlyph < 0)
    RaiseError("CFF - Can't create composite for encodings %d and %d.", {accent, base});
  TCompositeMember& b = aTarget.AddComponent()->Component();
  b.GlyphIndexOrg = static_cast<uint16_t>(baseGlyph);
  TCompositeMember& a = aTarget.AddComponent()->Component();
  a.GlyphIndexOrg = static_cast<uint16_t>(accentGlyph);
  a.offsetX = aReader.fCompositeCharacterCodeAOffsetX;
  a.offsetY = aReader.fCompositeCharacterCodeAOffsetY;
}

void TCFFFontEntry::CheckOperationBudget(int64_t aBudget) {
  // The glyphs are counted in runs on the machine's cores, each run by an
  // interpreter of its own (counting reads the font and writes nothing else).
  // Every glyph adds to the one total at once, so that all runs stop as soon
  // as the glyphs counted so far exceed the budget: a hostile font costs no
  // more than the budget and a glyph a core.
  constexpr int32_t kGlyphsPerRun = 512;
  const int32_t count = GetGlyphCount();
  // Rounded up: 1000 glyphs give (1000 + 511) / 512 = 2 runs, and no glyphs give none.
  const size_t runs = static_cast<size_t>((count + kGlyphsPerRun - 1) / kGlyphsPerRun);
  std::atomic<int64_t> total{0};
  ParallelFor(runs, [&](size_t aRun) {
    TCFFCharStrings counter(fParent, this);
    const int32_t first = static_cast<int32_t>(aRun) * kGlyphsPerRun;
    const int32_t last = std::min(count, first + kGlyphsPerRun);
    // A relaxed load is enough, since a slightly stale total merely lets a run count a few more
    // glyphs; the decisive comparison comes after all runs have finished.
    for (int32_t g = first; g < last && total.load(std::memory_order_relaxed) <= aBudget; ++g) {
      const TCFFSubroutines* local = fSubr.get();
      // A glyph without a Font DICT is emptied when its outline is read.
      if (fIsCID) {
        // These checks replace GetItem, which would raise for such a glyph; here it is passed over
        // and adds nothing.
        if (g >= static_cast<int32_t>(fFDSelect->fEntries.size())) continue;
        const int32_t fd = fFDSelect->fEntries[static_cast<size_t>(g)];
        if (fd < 0 || fd >= fFDArray->GetCount()) continue;
        local = fFDArray->GetItem(fd).fSubr.get();
      }
      total += counter.CountOperations(fCharStrings->ItemBytes(g), local);
    }
  }, 4);
  if (total > aBudget) RaiseError("CFF outlines exceed %d operands and operators", {aBudget});
}

namespace {

// String ids run from 0 to 64999, the first 391 the standard strings: past
// this many glyph names of their own (leaving room for the Top DICT's texts)
// a font is written CID-keyed.
constexpr int32_t kMaxNameKeyedStrings = 65000 - kCFFStandardStringCount - 32;

// Writes the whole of a prepared stream, wherever it stands.
void WriteWhole(TStream& aStream, const TMemoryStream& aPart) {
  aStream.WriteBuffer(aPart.Memory(), static_cast<size_t>(aPart.ByteCount()));
}

// A DICT integer in its five-byte form, so that offsets can be laid out
// before their values are known.
void WriteCFFDictLongInteger(TStream& aStream, int64_t aValue) {
  WriteByte(aStream, 29);
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(aValue));
}

}  // namespace

// The order of the steps matters. The glyph names decide fIsCID, saving the charset may put them
// into the string INDEX, and the trial DICT run adds the remaining texts before the caller saves
// that INDEX. The font needs its glyph source set and its own save streams created first, because
// the trial run reads their sizes.
void TCFFFontEntry::PrepareForSave() {
  const ICFFGlyphSource* source = fParent->fGlyphSource;
  if (!source) RaiseError("CFF writing needs the glyphs of a font");
  fSaveStreams = std::make_unique<TCFFFontEntrySaveStreams>();
  fCharSet->Clear();
  for (int32_t g = 0; g < source->GlyphCount(); ++g) fCharSet->Add(g == 0 ? ".notdef" : source->GlyphName(g));
  std::unordered_set<std::string_view> ownNames;
  for (const std::string& name : fCharSet->fGlyphNames)
    if (CFFStandardStringSID(name) < 0) ownNames.insert(name);
  fIsCID = static_cast<int32_t>(ownNames.size()) > kMaxNameKeyedStrings;
  const int32_t glyphs = fCharSet->Count();
  if (fIsCID) {
    // Glyph g is CID g: one range from CID 1 on.
    TStream& charset = fSaveStreams->fCharSetStream;
    // The second word counts the CIDs after the first: 5 glyphs write 1 and 3, covering CIDs 1 to
    // 4. A font holding only .notdef has no range.
    WriteByte(charset, 2);
    if (glyphs > 1) {
      WriteBigEndianWord(charset, 1);
      WriteBigEndianWord(charset, static_cast<uint16_t>(glyphs - 2));
    }
    // Every glyph in Font DICT 0.
    TStream& select = fSaveStreams->fFDSelectStream;
    WriteByte(select, 3);
    WriteBigEndianWord(select, 1);
    WriteBigEndianWord(select, 0);
    WriteByte(select, 0);
    WriteBigEndianWord(select, static_cast<uint16_t>(glyphs));
  } else {
    fCharSet->SaveToStream(fSaveStreams->fCharSetStream);
  }
  fCharStrings->SaveToStream(fSaveStreams->fCharStringStream);
  fSubr->SaveToStream(fSaveStreams->fSubroutineStream);
  fPrepared = true;
  // This run's bytes are thrown away. It is made so that the DICT's texts enter the string INDEX;
  // the offsets it works out are provisional and are replaced when the real DICT is written.
  TDevNullStream counting;
  SaveDictToStream(counting, 0);
  SavePrivateDict(fSaveStreams->fPrivateDictStream);
  fSaveStreams->Rewind();
}

void TCFFFontEntry::WriteNamesAndMetrics(TStream& dict) {
  const auto writeString = [&](const std::string& aText, int aOperator) {
    const std::string text = NormalizePrintableAscii(aText);
    if (text.empty()) return;
    WriteCFFDictInteger(dict, fParent->SetStringBySID(text));
    WriteCFFDictOperator(dict, aOperator);
  };
  writeString(fVersion, 0);
  writeString(fCopyright, 1200);
  writeString(fFullFontName, 2);
  writeString(fFamilyName, 3);
  writeString(fWeight, 4);
  if (fIsFixedPitch) {
    WriteCFFDictInteger(dict, 1);
    WriteCFFDictOperator(dict, 1201);
  }
  if (fItalicAngle != 0) {
    WriteCFFDictReal(dict, fItalicAngle);
    WriteCFFDictOperator(dict, 1202);
  }
  // Values equal to the CFF format's defaults, -100 here and 50 for the thickness, are left out,
  // as a reader fills them in.
  if (fUnderlinePosition != -100) {
    WriteCFFDictInteger(dict, fUnderlinePosition);
    WriteCFFDictOperator(dict, 1203);
  }
  if (fUnderlineThickness != 50) {
    WriteCFFDictInteger(dict, fUnderlineThickness);
    WriteCFFDictOperator(dict, 1204);
  }
  if (fFontBBox.Left != fFontBBox.Right || fFontBBox.Top != fFontBBox.Bottom) {
    for (double v : {fFontBBox.Left, fFontBBox.Top, fFontBBox.Right, fFontBBox.Bottom})
      WriteCFFDictInteger(dict, Round(v));
    WriteCFFDictOperator(dict, 5);
  }
  if (!IsDefaultFontMatrixCM(Matrix2)) {
    // Matrix2 is stored by rows, so a b c d e f are found at 0, 3, 1, 4, 2 and 5, the inverse of
    // the arrangement made by TCFFTopDICT::ApplyOperator.
    for (size_t i : {0u, 3u, 1u, 4u, 2u, 5u}) WriteCFFDictReal(dict, Matrix2[i]);
    WriteCFFDictOperator(dict, 1207);
  }
}

// Top DICT INDEX, String INDEX, Global Subr INDEX, then charset, FDSelect,
// CharStrings, the FDArray INDEX and the Private DICT of its Font DICT.
void TCFFFontEntry::SaveCIDDictToStream(TStream& aStream, int64_t aAssumedOffset) {
  TMemoryStream dict;
  // Operator 1230 has to open the DICT: on loading it sets fIsCID, which the FDArray and FDSelect
  // operators then require.
  WriteCFFDictInteger(dict, fParent->SetStringBySID("Adobe"));
  WriteCFFDictInteger(dict, fParent->SetStringBySID("Identity"));
  WriteCFFDictInteger(dict, 0);
  WriteCFFDictOperator(dict, 1230);  // ROS
  WriteNamesAndMetrics(dict);
  WriteCFFDictInteger(dict, fCharSet->Count());
  WriteCFFDictOperator(dict, 1234);  // CIDCount
  // Four entries with zero offsets hold the place from here on. Their width does not depend on the
  // value, so L is final before the offsets are known.
  const int64_t offsetsAt = dict.Size();
  for (int op : {15, 17, 1236, 1237}) {
    WriteCFFDictLongInteger(dict, 0);
    WriteCFFDictOperator(dict, op);
  }
  // The Font DICT: its name and its Private DICT (offset laid out below).
  const int32_t fontNameSID = fParent->SetStringBySID(fFontName.empty() ? "Font" : NormalizePrintableAscii(fFontName));
  const int64_t P = fSaveStreams->fPrivateDictStream.Size();
  TMemoryStream fontDict;
  WriteCFFDictInteger(fontDict, fontNameSID);
  WriteCFFDictOperator(fontDict, 1238);  // FontName
  WriteCFFDictLongInteger(fontDict, P);
  WriteCFFDictLongInteger(fontDict, 0);
  WriteCFFDictOperator(fontDict, 18);
  const int64_t L = dict.Size();
  // INDEX offsets count from 1, so the last one is L + 1: a DICT of 254 bytes ends at 255 and fits
  // one-byte offsets, one of 255 bytes needs two.
  const int offSize = L + 1 < 0x100 ? 1 : L + 1 < 0x10000 ? 2 : 3;
  TCFFFontSaveStreams& fs = *fParent->fSaveStreams;
  const int64_t S = fs.fNonStdStringStream.Size(), G = fs.fSubrsGlobalStream.Size();
  const int64_t C = fSaveStreams->fCharSetStream.Size(), F = fSaveStreams->fFDSelectStream.Size();
  const int64_t K = fSaveStreams->fCharStringStream.Size();
  const int64_t A = 2 + 1 + 2 + fontDict.Size();  // an INDEX of one item, one-byte offsets
  // Before the charset stand the Top DICT INDEX (two bytes of count, one of offset size, two
  // offsets, L bytes of DICT), the strings and the global subroutines. With aAssumedOffset 20, L
  // 100, S 500 and G 2 that is 20 + 2 + 1 + 2 + 100 + 500 + 2 = 627. The offsets after it follow
  // the order in which SaveToStream writes the parts.
  fOffsetCharset = aAssumedOffset + 2 + 1 + 2 * offSize + L + S + G;
  fOffsetFDSelect = fOffsetCharset + C;
  fOffsetCharStrings = fOffsetFDSelect + F;
  fOffsetFDArray = fOffsetCharStrings + K;
  fOffsetPrivate = fOffsetFDArray + A;
  dict.SetPosition(offsetsAt);
  // The order matches the placeholders 15, 17, 1236 and 1237. After a number the operator is
  // stepped over, two bytes when it begins with 12 and one otherwise.
  for (int64_t offset : {fOffsetCharset, fOffsetCharStrings, fOffsetFDArray, fOffsetFDSelect}) {
    WriteCFFDictLongInteger(dict, offset);
    dict.SetPosition(dict.Position() + (dict.Memory()[dict.Position()] == 12 ? 2 : 1));
  }
  // The last six bytes are the five-byte offset and operator 18; the offset is overwritten and the
  // operator stays.
  fontDict.SetPosition(fontDict.Size() - 6);
  WriteCFFDictLongInteger(fontDict, fOffsetPrivate);
  TStream& array = fSaveStreams->fFDArrayStream;
  array.SetSize(0);
  WriteBigEndianWord(array, 1);
  WriteByte(array, 1);
  WriteByte(array, 1);
  WriteByte(array, static_cast<uint8_t>(1 + fontDict.Size()));
  array.WriteBuffer(fontDict.Memory(), static_cast<size_t>(fontDict.Size()));
  array.SetPosition(0);
  aStream.WriteBuffer(dict.Memory(), static_cast<size_t>(dict.Size()));
}

void TCFFFontEntry::SaveDictToStream(TStream& aStream, int64_t aAssumedOffset) {
  if (!LogAssert(fPrepared && fSaveStreams, "You forgot to call PrepareForSave!")) return;
  if (fIsCID) {
    SaveCIDDictToStream(aStream, aAssumedOffset);
    return;
  }
  TMemoryStream dict;
  WriteNamesAndMetrics(dict);
  // The offsets come from upper bounds of their own encoded sizes; the bytes
  // they leave over become zeros before the charset.
  const int64_t L = dict.Size();
  TCFFFontSaveStreams& fs = *fParent->fSaveStreams;
  const int64_t S = fs.fNonStdStringStream.Size(), G = fs.fSubrsGlobalStream.Size();
  const int64_t C = fSaveStreams->fCharSetStream.Size(), K = fSaveStreams->fCharStringStream.Size();
  const int64_t P = fSaveStreams->fPrivateDictStream.Size();
  // The estimates must not fall below the real offsets. The 30 covers the most that can be added:
  // 5 for the INDEX around the DICT and an allowance of at most 6 + 6 + 6 + 5 = 23.
  const int64_t e1 = aAssumedOffset + S + G + L + 30, e2 = e1 + C, e3 = e2 + K;
  const int64_t allowance = (e1 > 1131 ? 6 : 3) + (e2 > 1131 ? 6 : 3) + (e3 > 1131 ? 6 : 3) +
                            (P > 1131 ? 5 : P > 107 ? 2 : 1);
  // With aAssumedOffset 20, S 100, G 2, L 40, C 200, K 5000 and P 10 the allowance is 3 + 3 + 6 +
  // 1 = 13 and the charset lies at 180. The entries really take 3 + 3 + 1 + 4 = 11 bytes, so
  // SaveToStream fills two bytes with zeros.
  fOffsetCharset = aAssumedOffset + S + G + allowance + L + 5;
  fOffsetCharStrings = fOffsetCharset + C;
  fOffsetPrivate = fOffsetCharStrings + K;
  WriteCFFDictInteger(dict, fOffsetCharset);
  WriteCFFDictOperator(dict, 15);
  WriteCFFDictInteger(dict, fOffsetCharStrings);
  WriteCFFDictOperator(dict, 17);
  WriteCFFDictInteger(dict, P);
  WriteCFFDictInteger(dict, fOffsetPrivate);
  WriteCFFDictOperator(dict, 18);
  aStream.WriteBuffer(dict.Memory(), static_cast<size_t>(dict.Size()));
}

void TCFFFontEntry::SavePrivateDict(TStream& s) {
  WriteCFFDictInteger(s, -15);
  WriteCFFDictInteger(s, 0);
  WriteCFFDictOperator(s, 6);
  const auto real = [&](double aValue, double aDefault, int aOperator) {
    if (aValue == aDefault) return;
    WriteCFFDictReal(s, aValue);
    WriteCFFDictOperator(s, aOperator);
  };
  real(fBlueScale, 0.039625, 1209);
  real(fBlueShift, 7, 1210);
  real(fBlueFuzz, 1, 1211);
  real(fExpansionFactor, 0.06, 1218);
  if (fDefaultWidthX != 0) {
    WriteCFFDictInteger(s, fDefaultWidthX);
    WriteCFFDictOperator(s, 20);
  }
  if (fNominalWidthX != 0) {
    WriteCFFDictInteger(s, fNominalWidthX);
    WriteCFFDictOperator(s, 21);
  }
  if (fForceBold) {
    WriteCFFDictInteger(s, 1);
    WriteCFFDictOperator(s, 1214);
  }
}

int64_t TCFFFontEntry::SavedSize() const {
  if (!fSaveStreams) return 0;
  const TCFFFontEntrySaveStreams& s = *fSaveStreams;
  // fOffsetCharset already covers everything in front of the charset. In a font that is not
  // CID-keyed the FDSelect and FDArray streams are empty and add nothing.
  return fOffsetCharset + s.fCharSetStream.ByteCount() + s.fFDSelectStream.ByteCount() +
         s.fCharStringStream.ByteCount() + s.fFDArrayStream.ByteCount() + s.fPrivateDictStream.ByteCount();
}

void TCFFFontEntry::SaveToStream(TStream& aStream) {
  if (aStream.Position() > fOffsetCharset) RaiseError("CFF charset offset %d too small", {fOffsetCharset});
  while (aStream.Position() < fOffsetCharset) WriteByte(aStream, 0);
  WriteWhole(aStream, fSaveStreams->fCharSetStream);
  if (fIsCID) WriteWhole(aStream, fSaveStreams->fFDSelectStream);
  WriteWhole(aStream, fSaveStreams->fCharStringStream);
  if (fIsCID) WriteWhole(aStream, fSaveStreams->fFDArrayStream);
  WriteWhole(aStream, fSaveStreams->fPrivateDictStream);
  fSaveStreams.reset();
  fPrepared = false;
}

// --- font

TCFFFont::TCFFFont()
    : fNonStdStrings(std::make_unique<TCFFStringIndex>(this, nullptr)),
      fSubrsGlobal(std::make_unique<TCFFSubroutines>(this, nullptr)) {}

TCFFFont::~TCFFFont() = default;

void TCFFFont::SetGlyphSource(std::unique_ptr<ICFFGlyphSource> aSource) {
  fOwnedGlyphSource = std::move(aSource);
  fGlyphSource = fOwnedGlyphSource.get();
}

void TCFFFont::Clear() {
  fFonts.clear();
  fNonStdStrings->Clear();
  fSubrsGlobal->Clear();
}

TCFFFontEntry& TCFFFont::AddEntry() { return *fFonts.emplace_back(std::make_unique<TCFFFontEntry>(this)); }

TCFFFontEntry& TCFFFont::GetItem(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) RaiseRange(aIndex);
  return *fFonts[static_cast<size_t>(aIndex)];
}

void TCFFFont::ChargeRead(int64_t aBytes) {
  if (aBytes > fReadBudget) RaiseError("CFF structures refer to more data than the table holds");
  fReadBudget -= aBytes;
}

void TCFFFont::Warning(std::string_view aFormat, const TFormatArgs& aArgs) const {
  const std::string text = SafeFormat(aFormat, aArgs);
  TWarningCollector::Add(text);
  if (fOnWarning) fOnWarning(text);
}

std::string TCFFFont::GetStringBySID(int32_t aSID) const {
  if (aSID < 0) return {};
  if (aSID < kCFFStandardStringCount) return std::string(CFFStandardStrings()[static_cast<size_t>(aSID)]);
  // Ids from 391 on count into the font's own strings, so 395 is string 4. An id beyond them gives
  // an empty name instead of an error.
  const int32_t i = aSID - kCFFStandardStringCount;
  return i < fNonStdStrings->GetCount() ? fNonStdStrings->GetString(i) : std::string();
}

int32_t TCFFFont::SetStringBySID(const std::string& aString) {
  const int sid = CFFStandardStringSID(aString);
  if (sid >= 0) return sid;
  const int32_t added = kCFFStandardStringCount + fNonStdStrings->AddUnique(aString);
  // A string id is a 16-bit number: one more string would be written as a
  // wrong name.
  if (added > 0xFFFF)
    RaiseError("The font has more glyph names and texts than CFF outlines can hold (%d); "
               "export it with TrueType outlines.",
               {added + 1 - kCFFStandardStringCount});
  return added;
}

void TCFFFont::LoadFromStream(TStream& aStream) {
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, aStream.Remaining())));
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  LoadFromBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TCFFFont::LoadFromBytes(const uint8_t* aData, int64_t aSize, bool aKeepsBytes) {
  Clear();
  // The in-place pointers refer to data, a local of this function, so the guard clears them on
  // every way out, exceptions included.
  struct TInPlace {
    TCFFFont& Font;
    ~TInPlace() {
      Font.fInPlaceStream = nullptr;
      Font.fInPlaceBytes = nullptr;
    }
  } inPlace{*this};
  try {
    const int64_t count = aSize;
    if (count < 4) RaiseError("Invalid CFF header");
    fReadBudget = 16 * count + (int64_t{4} << 20);
    TReadOnlyMemoryStream data(aData, count);
    if (aKeepsBytes) {
      fInPlaceStream = &data;
      fInPlaceBytes = aData;
    }
    const uint8_t major = ReadByte(data);
    ReadByte(data);
    const uint8_t headerSize = ReadByte(data);
    const uint8_t offSize = ReadByte(data);
    if (major > 1 || headerSize < 4 || offSize > 4) RaiseError("Invalid CFF header");
    data.SetPosition(headerSize);
    // The four INDEX structures carry no offsets to one another; each starts where the one before
    // it ended, so they have to be read in this order.
    TCFFStringIndex names(this, nullptr);
    names.InitForLoading();
    names.LoadFromStream(data);
    TCFFTopDictIndex topDicts(this, nullptr);
    topDicts.LoadFromStream(data);
    fNonStdStrings->InitForLoading();
    fNonStdStrings->LoadFromStream(data);
    fSubrsGlobal->LoadFromStream(data);
    if (names.GetCount() != topDicts.GetCount())
      RaiseError("Invalid CFF data, name index count does not match top dictionary count");
    // A table without fonts is accepted and leaves the font empty.
    if (names.GetCount() == 0) return;
    TCFFFontEntry& entry = AddEntry();
    entry.fFontName = names.GetString(0);
    const std::span<const uint8_t> top = topDicts.ItemBytes(0);
    TMemoryStream topDict(std::vector<uint8_t>(top.begin(), top.end()));
    // Strings are loaded by now because the Top DICT and charset look them up by id. The global
    // bias has to wait until after this call, which sets the charstring type.
    entry.LoadFromStream(data, topDict);
    fSubrsGlobal->CalculateBias(entry.fCharStringType);
    entry.CheckOperationBudget(kCFFBaseOperationBudget + kCFFOperationsPerByte * count);
  } catch (const EReadError&) {
    // A failed load leaves no half-read font behind; this also holds for the handler below, which
    // passes the exception on unchanged.
    Clear();
    RaiseError("CFF data truncated");
  } catch (...) {
    Clear();
    throw;
  }
}

void TCFFFont::SaveToStream(TStream& aStream) {
  if (Count() != 1) RaiseError("OpenType fonts with CFF based outlines require exactly one font!");
  TCFFFontEntry& entry = GetItem(0);
  // The table is built in memory, so offsets count from its start wherever aStream stands, and a
  // save that fails while building it writes nothing to aStream.
  TMemoryStream out;
  for (uint8_t b : {1, 0, 4, 4}) WriteByte(out, b);
  TCFFStringIndex names(this, nullptr);
  names.AddUnique(entry.fFontName);
  names.SaveToStream(out);
  fNonStdStrings->Clear();
  fSaveStreams = std::make_unique<TCFFFontSaveStreams>();
  entry.PrepareForSave();
  fNonStdStrings->SaveToStream(fSaveStreams->fNonStdStringStream);
  fSubrsGlobal->Clear();
  fSubrsGlobal->SaveToStream(fSaveStreams->fSubrsGlobalStream);
  TCFFTopDictIndex topDicts(this, &entry);
  // Both save streams have to be filled before this call, which adds their sizes to the offsets;
  // out.Position() is where the Top DICT INDEX will begin.
  entry.SaveDictToStream(topDicts.AddItem(), out.Position());
  // Room for the whole table at once: the charstrings alone are megabytes.
  out.Reserve(out.Size() + topDicts.GetItemSize(0) + 16 + fSaveStreams->fNonStdStringStream.Size() +
              fSaveStreams->fSubrsGlobalStream.Size() + entry.SavedSize());
  topDicts.SaveToStream(out);
  WriteWhole(out, fSaveStreams->fNonStdStringStream);
  WriteWhole(out, fSaveStreams->fSubrsGlobalStream);
  entry.SaveToStream(out);
  fSaveStreams.reset();
  aStream.WriteBuffer(out.Memory(), static_cast<size_t>(out.Size()));
}

}  // namespace vf
