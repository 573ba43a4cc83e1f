// The exporter's table pass: hinting, name, layout, variation and signature
// tables built from the prepared working copy, the colour-format rule and
// the unknown tables carried over as they were read.
#include <algorithm>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/rawtablelists.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingtable.h"
#include "fontdata/opentypetags.h"
#include "foundation/appsettings.h"
#include "foundation/stream.h"
#include "layout/featuresetsplitter.h"
#include "layout/featuresetwriter.h"
#include "layout/gdefwriter.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/colourtables.h"
#include "sfnt/exportoptions.h"
#include "sfnt/fonttables.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/os2table.h"
#include "sfnt/rawtables.h"
#include "sfnt/signaturetables.h"
#include "sfnt/svgtable.h"
#include "sfnt/variationexport.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// Any table already listed under the tag goes first, because TFontTables::Add raises on a
// duplicate. The returned reference survives the move into the list: the list holds pointers, so
// later inserts shift those and not the table. It ends when the table is deleted or replaced.
template <class T>
T& AddTable(TFontTables& aTables, const char* aTag) {
  aTables.DeleteTableByName(TTag(aTag));
  auto table = std::make_unique<T>(TTag(aTag));
  T& kept = *table;
  aTables.Add(std::move(table));
  return kept;
}

}  // namespace

// The passes depend on their order. NamePass replaces the name table, then the feature parameters
// and VariationPass append their records to it; SignaturePass comes last because it reads what
// LayoutPass wrote. CheckAbort sits between them so that a cancel is noticed before the next pass
// starts.
void TOpenTypeExporter::TablePass() {
  TFontContainer& font = *fFontContainer;
  Progress(21);
  if (fOptions.IncludeHinting == TTTFEIncludeHinting::tsvDefault && !fOptions.ExportAsCFF) {
    THintingTables& hinting = font.HintingTables();
    for (int i = 0; i < hinting.Count(); ++i) {
      const TTableHinting& source = hinting.Items(i);
      if (fFontTables->TableByName(source.TableTag())) continue;
      auto copy = std::make_unique<TTableHinting>(source.TableTag());
      TMemoryStream bytes;
      source.SaveToStream(bytes);
      copy->LoadFromStream(bytes);
      fFontTables->Add(std::move(copy));
    }
  }
  CheckAbort();
  NamePass();
  CheckAbort();
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  // Must follow NamePass, which would otherwise delete these records along with the old name
  // table.
  set.FeatureParams().AddToName(FontTableName()->NameList, set.Features());
  LayoutPass();
  CheckAbort();
  VariationPass();
  CheckAbort();
  SignaturePass();
  Progress(66);
}

void TOpenTypeExporter::NamePass() {
  TFontContainer& font = *fFontContainer;
  TTableName& name = AddTable<TTableName>(*fFontTables, "name");
  name.Clear();
  if (!fOptions.ExcludeLegacyFontData) name.AddPlatform(1, 0);
  // Platform 3 is Windows: encoding 0 marks a symbol font, 1 the Unicode BMP.
  name.AddPlatform(3, font.IsSymbol() ? 0 : 1);
  // Works on a copy, so dropping the empty names leaves the font's own list as it was. A list that
  // is null or has nothing left writes no record.
  const auto add = [&](int aNameID, const TSingleNameList* aList) {
    if (!aList) return;
    TSingleNameList list;
    list.Assign(*aList);
    list.ClearEmpty();
    if (list.Count() > 0) name.FromSingleNameList(list, static_cast<uint16_t>(aNameID));
  };
  const auto byId = [&](int aNameID) { return font.GetSingleNameListByNameID(aNameID); };
  // Writes a legacy name and its typographic partner without repeating one text under both IDs.
  // With ID 1 "Foo Light" and ID 16 "Foo", both are written; with "Foo" in both, ID 1 alone; with
  // ID 1 empty and ID 16 "Foo", that text goes out as ID 1 and ID 16 is left out.
  const auto pair = [&](int aFirst, int aTypographic) {
    TSingleNameList* first = byId(aFirst);
    TSingleNameList* typographic = byId(aTypographic);
    TSingleNameList firstCopy, typoCopy;
    if (first) firstCopy.Assign(*first);
    if (typographic) typoCopy.Assign(*typographic);
    firstCopy.ClearEmpty();
    typoCopy.ClearEmpty();
    if (firstCopy.Count() > 0) {
      add(aFirst, &firstCopy);
      if (!firstCopy.Same(typoCopy)) add(aTypographic, &typoCopy);
    } else {
      add(aFirst, &typoCopy);
    }
  };
  add(0, byId(0));
  pair(1, 16);
  pair(2, 17);
  // IDs 16 and 17 are already done by pair, and 15 is reserved in the OpenType name table.
  for (int id = 3; id <= 14; ++id) add(id, byId(id));
  for (int id = 18; id <= 24; ++id) add(id, byId(id));
  if (font.IsVariable()) add(25, byId(25));
}

void TOpenTypeExporter::LayoutPass() {
  TFontContainer& font = *fFontContainer;
  Progress("Collecting OpenType layout features", 22);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  set.PrepareBeforeSplit();
  TOpenTypeFeatureSplitter splitter(set);
  splitter.Split();
  Progress(23);
  fFeatureTags->Clear();
  bool created = false;
  const auto write = [&](TOpenTypeFeatureSet& aSet, bool aGSUB, int aStep) {
    // A half without scripts has no feature a text shaper could reach, so it adds no table and
    // does not by itself call for GDEF.
    if (aSet.Scripts().Count() == 0) return;
    CheckAbort();
    Progress(aStep);
    TMemoryStream bytes;
    TOpenTypeFeatureSetWriter writer(&aSet);
    writer.fCompressOTLF = AppSettings().FontExportCompressOTLF;
    writer.SaveToStream(bytes);
    if (aGSUB) {
      auto& table = AddTable<TTableGSUB>(*fFontTables, "GSUB");
      // Kept on the table object because SignaturePass needs it for OS/2, after the splitter and
      // its halves have gone out of scope.
      table.SetMaxContext(aSet.GetMaxContext());
      table.Stream().CopyFrom(bytes, 0);
    } else {
      auto& table = AddTable<TTableGPOS>(*fFontTables, "GPOS");
      table.SetMaxContext(aSet.GetMaxContext());
      table.Stream().CopyFrom(bytes, 0);
    }
    created = true;
  };
  write(*splitter.fGSUBSet, true, 25);
  write(*splitter.fGPOSSet, false, 35);
  // GDEF serves the lookups of the other two tables, so it is written when at least one of them
  // was, and from the unsplit set, since its glyph classes apply to both.
  if (created) {
    CheckAbort();
    Progress(45);
    TMemoryStream bytes;
    TGDEFOpenTypeFeatureSetWriter writer(&set);
    writer.fCompressOTLF = AppSettings().FontExportCompressOTLF;
    writer.SaveToStream(bytes);
    auto& gdef = AddTable<TTableGDEF>(*fFontTables, "GDEF");
    gdef.Stream().CopyFrom(bytes, 0);
  }
  for (TOpenTypeFeatureSet* half : {static_cast<TOpenTypeFeatureSet*>(splitter.fGSUBSet.get()),
                                    static_cast<TOpenTypeFeatureSet*>(splitter.fGPOSSet.get())})
    for (int i = 0; i < half->Features().Count(); ++i) fFeatureTags->AddFeature(half->Features()[i]->fTag);
  fFeatureTags->SortByTag();
  Progress(46);
}

void TOpenTypeExporter::VariationPass() {
  TFontContainer& font = *fFontContainer;
  const bool variable = fOptions.ExportVar == TExportVar::evVariable;
  Progress("Collecting variable font data", 47);
  // Comes before the exporter is built and the axes are counted, so a static export works on the
  // font as RemoveVar leaves it. STAT does not depend on the variable flag: it is written whenever
  // axes remain.
  if (!variable) font.RemoveVar();
  TTableName& name = *FontTableName();
  TVarExporter exporter(font);
  const auto write = [&](auto& aTable, void (TVarExporter::*aSave)(TStream&)) {
    CheckAbort();
    TMemoryStream bytes;
    (exporter.*aSave)(bytes);
    aTable.Stream().CopyFrom(bytes, 0);
  };
  if (font.VariationAxes().Count() > 0) {
    // STAT and fvar refer to their names by ID, so the name records are added before either table
    // is saved.
    font.VariationAxes().AddToName(name.NameList);
    font.StyleAttributes().AddToName(name.NameList);
    write(AddTable<TTableSTAT>(*fFontTables, "STAT"), &TVarExporter::SaveToStreamSTAT);
  }
  if (variable && font.IsVariable()) {
    font.VarInstances().AddToName(name.NameList);
    // Runs before the avar test below, which must judge the axis maps as Optimize leaves them.
    font.VariationAxes().Optimize();
    Progress("Collecting variable font data.", 50);
    if (font.VariationAxes().HasAxisValueMaps())
      write(AddTable<TTableAvar>(*fFontTables, "avar"), &TVarExporter::SaveToStreamAvar);
    Progress("Collecting variable font data..", 54);
    write(AddTable<TTableFvar>(*fFontTables, "fvar"), &TVarExporter::SaveToStreamFvar);
    Progress("Collecting variable font data...", 58);
    write(AddTable<TTableGvar>(*fFontTables, "gvar"), &TVarExporter::SaveToStreamGvar);
    Progress("Collecting variable font data....", 62);
    font.FontMasters().NormalizeCaret();
    Progress("Collecting variable font data.....", 63);
    if (font.FontMasters().HasVariableMetrics())
      write(AddTable<TTableMVAR>(*fFontTables, "MVAR"), &TVarExporter::SaveToStreamMVAR);
    Progress("Collecting variable font data......", 63);
  }
  Progress(65);
}

void TOpenTypeExporter::SignaturePass() {
  const auto dropEmpty = [&](const char* aTag) {
    if (TFontTable* table = fFontTables->TableByName(TTag(aTag)); table && table->IsEmpty())
      fFontTables->DeleteTableByName(TTag(aTag));
  };
  // Empty layout tables go first, so the context maximum and the DSIG test below count just the
  // tables that remain.
  dropEmpty("GPOS");
  dropEmpty("GSUB");
  // OS/2 takes the larger of the two contexts: GSUB 3 and GPOS 2 give 3, and a font with neither
  // table gives 0.
  int context = 0;
  if (const TTableGSUB* gsub = FontTableGSUB()) context = std::max(context, gsub->MaxContext());
  if (const TTableGPOS* gpos = FontTableGPOS()) context = std::max(context, gpos->MaxContext());
  // The field is 16 bits wide; clamping turns 70000 into 65535, where a bare cast would wrap it to
  // 4464.
  FontTableOS_2()->usMaxContext = static_cast<uint16_t>(std::clamp(context, 0, 0xFFFF));
  if (!fOptions.ExcludeLegacyFontData && !fOptions.ExcludeDSIG && (FontTableGSUB() || FontTableGPOS()))
    AddTable<TTableDSIG>(*fFontTables, "DSIG");
}

void TOpenTypeExporter::ApplyColorFormat() {
  TTableCOLR* colr = FontTableCOLR();
  TTableSVG* svg = FontTableSVG();
  const bool bothEmpty = (!colr || colr->IsEmpty()) && (!svg || svg->IsEmpty());
  bool removeCOLR = false, removeCPAL = false, removeSVG = false;
  switch (fOptions.ColorFormat) {
    case TColorFormat::cfNone: removeCOLR = removeCPAL = removeSVG = true; break;
    case TColorFormat::cfCOLR: removeSVG = true; break;
    // SVG glyph documents can take colours from CPAL, so this format keeps the palettes while COLR
    // goes.
    case TColorFormat::cfSVGCPAL: removeCOLR = true; break;
    case TColorFormat::cfSVG: removeCOLR = removeCPAL = true; break;
    case TColorFormat::cfBoth: break;
  }
  // With neither colour table holding anything, no glyph refers to a palette, so CPAL goes even
  // under cfBoth.
  if (bothEmpty) removeCOLR = removeCPAL = true;
  // Empty colour tables are left out whatever the format says.
  if (colr && colr->IsEmpty()) removeCOLR = true;
  if (svg && svg->IsEmpty()) removeSVG = true;
  if (const TTableCPAL* cpal = FontTableCPAL(); cpal && cpal->Palettes.empty()) removeCPAL = true;
  // Deletion waits until all the tests are done, because it frees the objects that colr and svg
  // point to.
  if (removeCOLR) fFontTables->DeleteTableByName(TTag("COLR"));
  if (removeCPAL) fFontTables->DeleteTableByName(TTag("CPAL"));
  if (removeSVG) fFontTables->DeleteTableByName(TTag("SVG "));
}

bool TOpenTypeExporter::GlyphsRenumbered() const {
  const TFontContainer& font = *fFontContainer;
  if (font.Count() != fSourceGlyphCount) return true;
  // Indexes are compared relative to the first glyph's, so 5, 6, 7 counts as the old order and 5,
  // 7, 6 as renumbered.
  const int32_t first = font.Count() > 0 ? font[0]->fGlyphReorderIndex : 0;
  for (int i = 0; i < font.Count(); ++i)
    if (font[i]->fGlyphReorderIndex != first + i) return true;
  return false;
}

void TOpenTypeExporter::CopyUnknownTables() {
  // Tables that the program keeps as bytes but that index glyphs are only
  // true to the font while its glyphs keep their numbers; a renumbered
  // export leaves them out rather than write glyph ids that point elsewhere.
  static const char* const kGlyphIndexed[] = {"MATH", "BASE", "JSTF", "hdmx", "LTSH", "VORG", "EBLC",
                                              "EBDT", "EBSC", "CBLC", "CBDT", "sbix", "morx", "kerx",
                                              "mort", "feat", "bloc", "bdat", "HVAR", "VVAR"};
  const bool renumbered = GlyphsRenumbered();
  TUnknownTables& unknown = fFontContainer->UnknownTables();
  for (int i = 0; i < unknown.Count(); ++i) {
    const TTableUnknown& source = unknown.Items(i);
    // A table the export built itself wins over a stale copy.
    if (fFontTables->TableByName(source.TableTag())) continue;
    if (renumbered && std::any_of(std::begin(kGlyphIndexed), std::end(kGlyphIndexed),
                                  [&](const char* aTag) { return source.TableTag() == TTag(aTag); }))
      continue;
    auto copy = std::make_unique<TTableUnknown>(source.TableTag());
    // CopyFrom takes a non-const stream, hence the cast; the bytes are duplicated so that the font
    // keeps its own table.
    copy->Stream().CopyFrom(const_cast<TMemoryStream&>(source.Stream()), 0);
    fFontTables->Add(std::move(copy));
  }
}

}  // namespace vf
