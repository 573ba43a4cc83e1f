/*
 * Loads a GDEF table into the feature set and its font: glyph types, the item variation store,
 * ligature carets, mark attachment classes and mark filtering sets. The header is read first, then
 * each subtable present in a fixed order, with the variation store before the carets whose
 * coordinates may vary through delta indexes. Ranges are checked against the stream before a read,
 * which also places the stream, and a budget shared by the subtable readers limits the total work
 * of one load. Damaged structure raises an exception, while some unusable content is only logged
 * and skipped.
 */
#include "layout/gdeffeaturesetreader.h"

#include <algorithm>
#include <vector>

#include "fontdata/classdefs.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/gposvalues.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "layout/otlftablereader.h"
#include "outline/glyphanchors.h"
#include "variation/itemvariationstore.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

constexpr uint16_t cVariationIndexFormat = 0x8000;
constexpr int cMaxMarkAttachClass = 255;
// Each set becomes a named glyph class, and finding a free name costs more
// the more classes there are: far beyond what fonts use, the rest is left.
constexpr size_t cMaxMarkGlyphSets = 512;

// The table's offsets, in header order.
struct THeader {
  // Offsets count from the start of the table. A field that the table's minor version lacks keeps
  // its zero, which is then handled like an absent subtable.
  uint16_t GlyphClassDef = 0, AttachList = 0, LigCaretList = 0, MarkAttachClassDef = 0, MarkGlyphSetsDef = 0;
  uint32_t ItemVarStore = 0;
};

}  // namespace

TExceptionClass TGDEFOpenTypeFeatureSetReader::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// Checks the range against the whole stream and then seeks to its start, so callers read on
// directly without positioning the stream themselves. A range may end exactly at the end of the
// stream: 4 bytes at 10 pass with a size of 14 and raise with 13.
void TGDEFOpenTypeFeatureSetReader::Need(TStream& aStream, int64_t aAt, int64_t aBytes, const char* aWhat) {
  if (aAt < 0 || aAt + aBytes > aStream.Size())
    RaiseError("Invalid GDEF table: %s truncated: %d bytes needed at %d, the table has %d",
               {std::string(aWhat), aBytes, aAt, aStream.Size()});
  aStream.SetPosition(aAt);
}

// Many offsets may point at the same bytes, each of them passing Need, so a small table could ask
// for a huge amount of work. Drawing every list from one budget bounds the sum, not just the
// single list.
void TGDEFOpenTypeFeatureSetReader::Spend(int64_t aUnits, const char* aWhat) {
  fBudget -= aUnits;
  if (fBudget < 0) RaiseError("Invalid GDEF table: the %s refer to more data than the table holds", {std::string(aWhat)});
}

void TGDEFOpenTypeFeatureSetReader::LoadFromStream(TStream& aStream) {
  // The table may start anywhere in the stream, so every header offset is added to this position.
  const int64_t base = aStream.Position();
  fBudget = LayoutTableReadBudget(aStream.Size() - base);
  Need(aStream, base, 4, "header");
  const uint16_t major = ReadBigEndianWord(aStream), minor = ReadBigEndianWord(aStream);
  if (major != 1) {
    LogWarning(SafeFormat("Unsupported GDEF table version %d.%d", {major, minor}));
    return;
  }
  THeader h;
  // The length grows with the minor version: 8 bytes after the version for 1.0, 10 for 1.2 and 14
  // for 1.3. A later minor version is read like 1.3.
  Need(aStream, base + 4, 8 + (minor >= 2 ? 2 : 0) + (minor >= 3 ? 4 : 0), "header");
  h.GlyphClassDef = ReadBigEndianWord(aStream);
  h.AttachList = ReadBigEndianWord(aStream);
  h.LigCaretList = ReadBigEndianWord(aStream);
  h.MarkAttachClassDef = ReadBigEndianWord(aStream);
  if (minor >= 2) h.MarkGlyphSetsDef = ReadBigEndianWord(aStream);
  if (minor >= 3) h.ItemVarStore = ReadBigEndianCardinal(aStream);
  // Need leaves the stream at the subtable's first byte, and the readers take their own base from
  // that position.
  const auto read = [&](uint32_t aOffset, void (TGDEFOpenTypeFeatureSetReader::*aRead)(TStream&)) {
    if (aOffset == 0) return;
    Need(aStream, base + aOffset, 2, "subtable");
    (this->*aRead)(aStream);
  };
  read(h.GlyphClassDef, &TGDEFOpenTypeFeatureSetReader::ReadGlyphClassDef);
  read(h.ItemVarStore, &TGDEFOpenTypeFeatureSetReader::ReadItemVariationStore);
  read(h.LigCaretList, &TGDEFOpenTypeFeatureSetReader::ReadLigCaretList);
  read(h.MarkAttachClassDef, &TGDEFOpenTypeFeatureSetReader::ReadMarkAttachClassDef);
  read(h.MarkGlyphSetsDef, &TGDEFOpenTypeFeatureSetReader::ReadMarkGlyphSets);
}

void TGDEFOpenTypeFeatureSetReader::ReadGlyphClassDef(TStream& aStream) {
  ILayoutFont* font = fFeatureSet->fLayoutFont;
  if (!font) return;
  TOTClassDef classDef;
  classDef.LoadFromStream(aStream);
  // Class values 1 to 4: base, ligature, mark, component.
  const int highest = std::min(classDef.GetClassCount() - 1, 4);
  // Class 0 is left out, so its glyphs keep the type they have. The class count includes class 0:
  // a count of 6 gives values 1 to 4, a count of 1 gives none.
  for (int value = 1; value <= highest; ++value) {
    // A failure ends only the class at hand. Glyphs already given their type keep it, and the next
    // class is still applied.
    try {
      const auto type = static_cast<TGlyphOpenTypeType>(value);
      const TOTGlyphClass& glyphs = classDef.GetClass(value);
      for (int i = 0; i < glyphs.Count(); ++i)
        if (TGlyphContainer* glyph = font->Glyph(glyphs[i])) font->GlyphSetOTType(glyph, type);
    } catch (const std::exception& e) {
      LogWarning(SafeFormat("GDEF glyph class %d not applied: %s", {value, std::string(e.what())}));
    }
  }
}

void TGDEFOpenTypeFeatureSetReader::ReadItemVariationStore(TStream& aStream) {
  ILayoutFont* font = fFeatureSet->fLayoutFont;
  TItemVariationStore* store = font ? font->ItemVariationStore() : nullptr;
  if (!store) return;
  const TVariationAxes* axes = font->VariationAxes();
  store->LoadFromStream(aStream, axes ? axes->Used() : 0);
}

void TGDEFOpenTypeFeatureSetReader::ReadLigCaretList(TStream& aStream) {
  const int64_t start = aStream.Position();
  Need(aStream, start, 4, "LigCaretList");
  const uint16_t coverageOffset = ReadBigEndianWord(aStream);
  const uint16_t count = ReadBigEndianWord(aStream);
  Need(aStream, start + 4, int64_t{count} * 2, "LigCaretList");
  // The offsets are taken out before the coverage is loaded, since that moves the stream
  // elsewhere.
  std::vector<uint16_t> offsets(count);
  for (uint16_t& o : offsets) o = ReadBigEndianWord(aStream);
  Need(aStream, start + coverageOffset, 2, "LigCaretList coverage");
  TGlyphIdList coverage;
  LoadCoverageFromStream(aStream, coverage);
  // Glyphs and LigGlyphs are matched by index alone, so with different counts there is no telling
  // which carets belong to which glyph.
  if (coverage.Count() != count) {
    LogWarning(SafeFormat("GDEF LigCaretList: %d LigGlyphs for %d covered glyphs; no carets read",
                          {static_cast<int>(count), coverage.Count()}));
    return;
  }
  const ILayoutFont* font = fFeatureSet->fLayoutFont;
  for (int i = 0; i < count; ++i) {
    const int glyph = coverage[i];
    if (!font || !font->ValidGlyphId(glyph)) return;
    const int64_t ligGlyph = start + offsets[static_cast<size_t>(i)];
    Need(aStream, ligGlyph, 2, "LigGlyph");
    const uint16_t carets = ReadBigEndianWord(aStream);
    Need(aStream, ligGlyph + 2, int64_t{carets} * 2, "LigGlyph");
    Spend(carets, "ligature carets");
    std::vector<uint16_t> caretOffsets(carets);
    for (uint16_t& o : caretOffsets) o = ReadBigEndianWord(aStream);
    for (int c = 0; c < carets; ++c) {
      // No range check is needed here, because ReadCaretValue checks from the current position
      // before it reads.
      aStream.SetPosition(ligGlyph + caretOffsets[static_cast<size_t>(c)]);
      ReadCaretValue(aStream, glyph, c);
    }
  }
}

// Stores the plain coordinate in the default master first, then one coordinate per variation tuple
// in that tuple's master. The caret's index within its glyph serves as the anchor's component. The
// layout font must exist, which ReadLigCaretList has checked before calling.
void TGDEFOpenTypeFeatureSetReader::ReadCaretValue(TStream& aStream, int aGlyph, int aComponent) {
  const int64_t start = aStream.Position();
  Need(aStream, start, 4, "CaretValue");
  const uint16_t format = ReadBigEndianWord(aStream);
  if (format != 1 && format != 3) return;  // contour points and unknown formats
  const int16_t coordinate = ReadBigEndianSmallInt(aStream);
  TGlyphAnchors* anchors = fFeatureSet->fLayoutFont->GlyphAnchors();
  if (!anchors) RaiseError("Ligature carets need the font's glyph anchors");
  TFontAccess& glyphs = anchors->Font().Glyphs();
  if (!glyphs.ValidGlyphId(aGlyph)) RaiseError("Ligature caret of glyph %d, which the font does not have", {aGlyph});
  TGlyphAccess* glyph = glyphs.GlyphAt(aGlyph);
  TAnchorClass* caret = &anchors->AnchorClasses().ForceClass("caret");
  IGPOSValueFont* valueFont = fFeatureSet->fValueFont;
  TFontMaster* main = valueFont ? valueFont->DefaultMaster() : anchors->DesignSpace().DefaultMaster();
  anchors->ForceAnchor(glyph, caret, false, aComponent, main).fXCoord = coordinate;
  if (format != 3) return;
  Need(aStream, start + 4, 2, "CaretValue");
  const uint16_t deviceOffset = ReadBigEndianWord(aStream);
  // The default master's caret is already stored, so leaving here or at the format test below
  // still keeps an unvarying caret.
  if (deviceOffset == 0 || !valueFont) return;
  Need(aStream, start + deviceOffset, 6, "CaretValue device table");
  const uint16_t outer = ReadBigEndianWord(aStream);
  const uint16_t inner = ReadBigEndianWord(aStream);
  if (ReadBigEndianWord(aStream) != cVariationIndexFormat) return;
  std::vector<TVarTuple> tuples;
  valueFont->ApplicableTuples(outer, tuples);
  for (const TVarTuple& tuple : tuples) {
    TFontMaster* master = valueFont->ForceMaster(tuple, true);
    // Deltas are relative to the default coordinate: 300 with a delta of -20 gives 280. The sum is
    // made in 32 bits and then clamped, so 32760 with a delta of 20 becomes 32767 instead of
    // wrapping to a negative position.
    const int32_t x = coordinate + valueFont->GetDelta(tuple, outer, inner);
    anchors->ForceAnchor(glyph, caret, false, aComponent, master).fXCoord =
        static_cast<int16_t>(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
  }
}

void TGDEFOpenTypeFeatureSetReader::ReadMarkAttachClassDef(TStream& aStream) {
  TOpenTypeFeatureSet& set = *fFeatureSet;
  TOTClassDef classDef;
  classDef.LoadFromStream(aStream);
  TGlyphClassList& classes = set.fGlyphClasses;
  // Class 0 goes in first and the others follow in value order, so in a list that was empty
  // before, the position equals the class value.
  set.fAttachClasses.Add(classes.Class0());
  // A lookup names its mark attachment class in the high byte of its flags:
  // higher classes can never be used.
  int count = classDef.GetClassCount();
  // The count includes class 0, hence the extra one: of 300 classes, 256 stay and the values 1 to
  // 255 are read.
  if (count > cMaxMarkAttachClass + 1) {
    LogWarning(SafeFormat("GDEF mark attachment classes above %d ignored", {cMaxMarkAttachClass}));
    count = cMaxMarkAttachClass + 1;
  }
  for (int value = 1; value < count; ++value) {
    const TOTGlyphClass& glyphs = classDef.GetClass(value);
    // The extra unit makes an empty class cost something too. Empty classes are still added,
    // because leaving one out would shift the position of those after it.
    Spend(glyphs.Count() + 1, "mark attachment classes");
    TGlyphClass* added = classes.Add(classes.AddGlyphClass(TGlyphClassSource::gcsFont, ""));
    added->AddGlyphByIDs(glyphs);
    classes.CreateUniqueAutoClassName(*added, "MarkAttachmentClass");
    set.fAttachClasses.Add(added);
  }
}

void TGDEFOpenTypeFeatureSetReader::ReadMarkGlyphSets(TStream& aStream) {
  const int64_t start = aStream.Position();
  Need(aStream, start, 4, "MarkGlyphSetsDef");
  ReadBigEndianWord(aStream);  // format
  const uint16_t count = ReadBigEndianWord(aStream);
  Need(aStream, start + 4, int64_t{count} * 4, "MarkGlyphSetsDef");
  std::vector<uint32_t> offsets(count);
  for (uint32_t& o : offsets) o = ReadBigEndianCardinal(aStream);
  // Cutting the tail keeps the index of each remaining set, and lookups name their filtering set
  // by index: of 600 sets, 0 to 511 stay in place.
  if (offsets.size() > cMaxMarkGlyphSets) {
    LogWarning(SafeFormat("GDEF mark glyph sets beyond the first %d ignored", {static_cast<int>(cMaxMarkGlyphSets)}));
    offsets.resize(cMaxMarkGlyphSets);
  }
  TOpenTypeFeatureSet& set = *fFeatureSet;
  TGlyphClassList& classes = set.fGlyphClasses;
  for (uint32_t offset : offsets) {
    // These offsets are 32 bits wide and count from the start of this subtable, not from the table
    // header.
    Need(aStream, start + offset, 2, "mark glyph set coverage");
    TGlyphIdList coverage;
    LoadCoverageFromStream(aStream, coverage);
    // A set with an empty coverage still becomes a class, keeping later indexes right, and is
    // charged one unit for it.
    Spend(coverage.Count() + 1, "mark glyph sets");
    TGlyphClass* added = classes.Add(classes.AddGlyphClass(TGlyphClassSource::gcsGDEF, ""));
    added->AddGlyphByIDs(coverage);
    classes.CreateUniqueAutoClassName(*added, "MarkFilteringSet");
    set.fFilterClasses.Add(added);
  }
}

}  // namespace vf
