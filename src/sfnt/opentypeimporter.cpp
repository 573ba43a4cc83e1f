#include "sfnt/opentypeimporter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "featurecode/voltimport.h"
#include "font/stagedlayoutdata.h"
#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "font/pendingmasters.h"
#include "font/rawtablelists.h"
#include "fontdata/fontinfo.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingtable.h"
#include "fontdata/streamprimitives.h"
#include "foundation/bulkmemory.h"
#include "foundation/exceptions.h"
#include "foundation/parallel.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "foundation/substream.h"
#include "layout/featurearray.h"
#include "layout/gdeffeaturesetreader.h"
#include "layout/layoutservices.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "layout/opentypefeaturesetreader.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "sfnt/cff2reader.h"
#include "sfnt/cfftable.h"
#include "sfnt/glyfoutlines.h"
#include "sfnt/cmapcharacters.h"
#include "sfnt/cmaptable.h"
#include "sfnt/collectionheader.h"
#include "sfnt/colourexchange.h"
#include "sfnt/colourtables.h"
#include "sfnt/gasptable.h"
#include "sfnt/infoexchange.h"
#include "sfnt/kernconversion.h"
#include "sfnt/kerntable.h"
#include "sfnt/metatable.h"
#include "sfnt/metricexchange.h"
#include "sfnt/metrictables.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "sfnt/rawtables.h"
#include "sfnt/signaturetables.h"
#include "sfnt/svgtable.h"
#include "sfnt/tablefactory.h"
#include "sfnt/variationimport.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

constexpr uint32_t kVersionOTTO = 0x4F54544F;  // "OTTO"
constexpr uint32_t kVersionTOOT = 0x544F4F54;  // "OTTO" byte-reversed

// The errors by cause: a file whose first bytes name no sfnt flavour and
// whose directory makes no sense is no font at all; a font whose tables lie
// past its end was cut short.
constexpr const char* kNotAFont = "The file is not a TrueType or OpenType font.";
constexpr const char* kCutShort = "The font is cut short: its %s table lies beyond the end of the file.";

// The sfnt versions of TrueType and OpenType fonts (the Apple ones too).
bool KnownSfntVersion(uint32_t aVersion) {
  return aVersion == 0x00010000 || aVersion == kVersionOTTO || aVersion == kVersionTOOT ||
         aVersion == 0x74727565 /* true */ || aVersion == 0x74797031 /* typ1 */;
}

template <class T>
T* TableAs(const TFontTables& aTables, const char* aTag) {
  return dynamic_cast<T*>(aTables.TableByName(TTag(aTag)));
}

bool IsPassZeroTag(const TTag& aTag) {
  return aTag == TTag("head") || aTag == TTag("hhea") || aTag == TTag("maxp") || aTag == TTag("vhea");
}

// The table's bytes as a stream positioned at its start.
TReadOnlyMemoryStream TableBytes(TTableStream& aTable) {
  return TReadOnlyMemoryStream(aTable.Stream().Memory(), aTable.Stream().Size());
}

// The glyph metrics are measured against the outlines' boxes: for vertical
// metrics, and for side bearings that are not all at the outline's left.
bool MetricsMeasureOutlines(const TFontTables& aTables, const TTableHead* aHead, bool aFontWasCFF) {
  const bool advanceOnly = aFontWasCFF || (aHead && (aHead->fFlags & 2) != 0);
  return TableAs<TTableVmtx>(aTables, "vmtx") || !advanceOnly;
}

// The italic angle the boxes of outlines checked at open hold for: that of
// the default layer, as the first of aCount glyphs has it.
double DefaultLayerItalicAngle(TFontContainer& aFont, int aCount) {
  if (aCount <= 0) return 0;
  if (aFont[0]->MasterPending() || !aFont[0]->LayersIfMade()) {
    const TFontMaster* master = aFont.FontMasters().DefaultMaster();
    return master ? aFont.ItalicAngle(aFont.MasterLayer(master)) : 0;
  }
  const TGlyphLayerMaster* first = aFont[0]->Layers().DefaultMaster();
  return first ? aFont.ItalicAngle(first->Outline().BaseLayer()) : 0;
}

}  // namespace

TOpenTypeImporter::TOpenTypeImporter(TFontContainer& aFontContainer) : fFontContainer(aFontContainer) {
  RegisterLayoutServices();
}

TOpenTypeImporter::~TOpenTypeImporter() = default;

TExceptionClass TOpenTypeImporter::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

bool TOpenTypeImporter::HasPostscriptNames() const {
  const auto* post = TableAs<TTablePost>(fFontTables, "post");
  if (!post) return false;
  for (const std::string& name : post->PostScriptNameEntries)
    if (!name.empty()) return true;
  return false;
}

TTableHead* TOpenTypeImporter::FontTableHead() const { return TableAs<TTableHead>(fFontTables, "head"); }
TTableLoca* TOpenTypeImporter::FontTableLoca() const { return TableAs<TTableLoca>(fFontTables, "loca"); }
TTableCOLR* TOpenTypeImporter::FontTableCOLR() const { return TableAs<TTableCOLR>(fFontTables, "COLR"); }
TTableCPAL* TOpenTypeImporter::FontTableCPAL() const { return TableAs<TTableCPAL>(fFontTables, "CPAL"); }
TTableSVG* TOpenTypeImporter::FontTableSVG() const { return TableAs<TTableSVG>(fFontTables, "SVG "); }

void TOpenTypeImporter::Warning(std::string_view aFormat, const TFormatArgs& aArgs) {
  const std::string text = SafeFormat(aFormat, aArgs);
  fWarnings.push_back(text);
  TWarningCollector::Add(text);
}

void TOpenTypeImporter::Progress(int aPercentage) {
  if (OnProgress) OnProgress(this, fProgressActivity, aPercentage, false);
}

bool TOpenTypeImporter::CheckAbort() {
  bool abort = false;
  if (OnCheckAbortEx) OnCheckAbortEx(this, abort);
  return abort;
}

// --- entry points

void TOpenTypeImporter::ImportFromFile(const std::string& aFileName, int aCollectionIndex) {
  try {
    TMemoryStream stream;
    stream.LoadFromFile(aFileName);
    stream.SetPosition(0);
    const bool release = ReleaseStreamAfterTables;
    ReleaseStreamAfterTables = true;
    try {
      ImportFromStream(stream, TImportContext::Normal, aCollectionIndex);
    } catch (...) {
      ReleaseStreamAfterTables = release;
      throw;
    }
    ReleaseStreamAfterTables = release;
  } catch (const Exception& e) {
    throw FontException(aFileName + ": " + e.what());
  }
}

void TOpenTypeImporter::ImportFromStream(TStream& aStream, TImportContext aContext, int aCollectionIndex) {
  if (aStream.Position() >= aStream.Size()) RaiseError("Stream is empty!");
  int64_t base = aStream.Position();
  if (base == 0 && TFontCollectionHeader::IsCollection(aStream)) {
    TFontCollectionHeader header;
    header.LoadFromStream(aStream);
    base = header.Offset(aCollectionIndex);
  } else if (aCollectionIndex != 0) {
    RaiseError("The font is not a collection: it has no font %d.", {aCollectionIndex});
  }
  ImportFont(aStream, aContext, base);
}

bool TOpenTypeImporter::IsValidTrueType(const std::string& aFileName) {
  try {
    TFileStream file(aFileName, TFileMode::fmOpenRead);
    const int64_t size = file.Size();
    ReadBigEndianCardinal(file);
    const uint16_t count = ReadBigEndianWord(file);
    file.Seek(6, TSeekOrigin::soCurrent);
    for (int i = 0; i < count; ++i) {
      const uint32_t tag = ReadBigEndianCardinal(file);
      ReadBigEndianCardinal(file);
      const uint32_t offset = ReadBigEndianCardinal(file), length = ReadBigEndianCardinal(file);
      if (int64_t{offset} + length > size) return false;
      if (tag == 0x68656164) {  // head
        if (int64_t{offset} + 16 > size) return false;
        file.SetPosition(int64_t{offset} + 12);
        return ReadBigEndianCardinal(file) == 0x5F0F3CF5;
      }
    }
  } catch (const std::exception&) {
  }
  return false;
}

// --- table directory

void TOpenTypeImporter::ReadTableDirectory(TStream& aStream, int64_t aBaseOffset) {
  const int64_t size = aStream.Size();
  fTablesBeyondEnd.clear();
  bool known = false;
  if (aBaseOffset + 4 <= size) {
    aStream.SetPosition(aBaseOffset);
    known = KnownSfntVersion(ReadBigEndianCardinal(aStream));
  }
  if (aBaseOffset + 12 > size) RaiseError(known ? "The font's offset table is cut short." : kNotAFont);
  aStream.SetPosition(aBaseOffset);
  fVersion = ReadBigEndianCardinal(aStream);
  fTableCount = ReadBigEndianWord(aStream);
  const int64_t directoryEnd = aBaseOffset + 12 + 16 * int64_t{fTableCount};
  if (directoryEnd > size) RaiseError(known ? "The font's table directory is cut short." : kNotAFont);
  fTablesCreated = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < fTableCount; ++i) {
      aStream.SetPosition(aBaseOffset + 12 + 16 * int64_t{i});
      const TTag tag = ReadTag(aStream);
      if (IsPassZeroTag(tag) != (pass == 0)) continue;
      ReadBigEndianCardinal(aStream);
      const int64_t offset = ReadBigEndianCardinal(aStream);
      int64_t length = ReadBigEndianCardinal(aStream);
      // A table cannot lie inside the directory that lists it.
      if (offset < 12 + 16 * int64_t{fTableCount} || offset > size) {
        Warning("Invalid table offset: %d", {offset});
        if (offset > size) fTablesBeyondEnd.push_back(tag);
        continue;
      }
      if (length > size - offset) length = size - offset;
      CreateTableForTag(aStream, tag, offset, length);
      ++fTablesCreated;
      Progress(Round32(20.0 * fTablesCreated / std::max(1, fTableCount)));
    }
  // Nothing of the directory lies in the file, and its first bytes name no font.
  if (!known && fTablesCreated == 0) RaiseError(kNotAFont);
  fFontTables.RemoveEmptyTables();
}

void TOpenTypeImporter::RaiseMissingTables(std::initializer_list<const char*> aTags, const std::string& aMessage) {
  for (const TTag& beyond : fTablesBeyondEnd)
    for (const char* tag : aTags)
      if (beyond == TTag(tag)) RaiseError(kCutShort, {beyond.ToString()});
  RaiseError(aMessage);
}

void TOpenTypeImporter::CreateTableForTag(TStream& aStream, const TTag& aTag, int64_t aOffset, int64_t aLength) {
  if (fFontTables.TableByName(aTag)) {
    Warning("Duplicate font table: %s", {aTag.ToString()});
    return;
  }
  TSubStream window(aStream, aOffset, aLength);
  std::unique_ptr<TFontTable> table;
  if (aTag == TTag("name"))
    table = std::make_unique<TTableName>();
  else
    table = CreateTableObject(aTag);
  if (!table) return;  // a dropped tag
  if (!OptionAllowUnknownTables && dynamic_cast<TTableUnknown*>(table.get())) return;

  const auto* maxp = TableAs<TTableMaxp>(fFontTables, "maxp");
  const int glyphCount = maxp ? maxp->fNumGlyphs : 0;
  if (auto* cmap = dynamic_cast<TTableCmap*>(table.get())) {
    cmap->InitializeNumGlyphs(glyphCount);
  } else if (auto* hmtx = dynamic_cast<TTableHmtx*>(table.get())) {
    const auto* hhea = TableAs<TTableHhea>(fFontTables, "hhea");
    hmtx->SetNumberOfHMetrics(hhea ? hhea->NumberOfHMetrics : 0);
    hmtx->InitializeNumGlyphs(glyphCount);
  } else if (auto* vmtx = dynamic_cast<TTableVmtx*>(table.get())) {
    const auto* vhea = TableAs<TTableVhea>(fFontTables, "vhea");
    vmtx->SetNumOfLongVerMetrics(vhea ? vhea->NumOfLongVerMetrics : 0);
    vmtx->InitializeNumGlyphs(glyphCount);
  } else if (auto* loca = dynamic_cast<TTableLoca*>(table.get())) {
    const auto* head = TableAs<TTableHead>(fFontTables, "head");
    loca->indexToLocFormat = head ? head->IndexToLocFormat : 0;
    const int64_t entries = std::max<int64_t>(0, aLength / (loca->indexToLocFormat == 0 ? 2 : 4) - 1);
    if (entries != glyphCount)
      Warning("numglyphs loca (%d) and maxp (%d) are different.", {entries, glyphCount});
    loca->NumGlyphs = static_cast<uint16_t>(std::min<int64_t>(entries, 0xFFFF));
  } else if (auto* cff = dynamic_cast<TTableCFF*>(table.get())) {
    const auto* head = TableAs<TTableHead>(fFontTables, "head");
    if (head) cff->fUnitsPerEm = head->fUnitsPerEm;
  }
  TFontTable& kept = *table;
  fFontTables.Add(std::move(table));
  ReadTableData(aTag, [&] { kept.LoadFromStream(window); });
}

// --- the import

void TOpenTypeImporter::ImportFont(TStream& aStream, TImportContext aContext, int64_t aBaseOffset) {
  fProgressActivity = "Loading Font...";
  Progress(1);
  fWarnings.clear();
  fFontTables.Clear();
  fFontWasCFF = fLegacyKern = fLastResort = false;
  fFontContainer.BeginUpdate();
  try {
    TWarningCollector::Clear();
    fFontContainer.ClearAll();
    Steps(aStream, aContext, aBaseOffset);
  } catch (const std::bad_alloc&) {
    // What was read goes first, so that the failure can be reported.
    try {
      fFontTables.Clear();
      fFontContainer.ClearAll();
    } catch (...) {
    }
    fFontContainer.EndUpdate();
    throw;
  } catch (...) {
    fFontContainer.EndUpdate();
    throw;
  }
  fFontContainer.EndUpdate();
}

bool TOpenTypeImporter::Steps(TStream& aStream, TImportContext aContext, int64_t aBaseOffset) {
  ReadTableDirectory(aStream, aBaseOffset);
  if (ReleaseStreamAfterTables)
    if (auto* memory = dynamic_cast<TMemoryStream*>(&aStream)) memory->Clear();
  if (!FontTableHead()) RaiseMissingTables({"head"}, "The font is not valid, as the head table is missing.");
  auto* maxp = TableAs<TTableMaxp>(fFontTables, "maxp");
  if (!maxp) RaiseMissingTables({"maxp"}, "The font is not valid, as the maxp table is missing.");
  if (const auto* post = TableAs<TTablePost>(fFontTables, "post"))
    if (post->NumberOfEntries() > 0 && post->NumberOfEntries() != maxp->fNumGlyphs)
      Warning("Post numberOfGlyphs (%d) does not equal Maxp numGlyphs (%d).",
              {post->NumberOfEntries(), int{maxp->fNumGlyphs}});
  // A font with neither outline flavour is refused before its glyphs are
  // made: a few bytes of directory must not buy 65,535 empty glyphs.
  if (!(fFontTables.TableByName(TTag("loca")) && fFontTables.TableByName(TTag("glyf"))) && fVersion != kVersionOTTO &&
      fVersion != kVersionTOOT)
    RaiseMissingTables({"glyf", "loca"}, Format("The font contains an unknown sfnt version (version number %d.%d).",
                                                {fVersion >> 16, fVersion & 0xFFFF}));
  if (CheckAbort()) return false;

  // Glyphs the outline table has no room for would all be empty: the glyph
  // count stays within what loca or the CharStrings INDEX holds.
  int glyphCount = maxp->fNumGlyphs;
  if (const TTableLoca* loca = FontTableLoca(); loca && fFontTables.TableByName(TTag("glyf"))) {
    glyphCount = std::min(glyphCount, std::max(0, loca->Count() - 1));
    CheckSharedGlyfData(glyphCount);
  } else if (const auto* cff = TableAs<TTableCFF>(fFontTables, "CFF "))
    glyphCount = std::min(glyphCount, std::max(0, cff->GetGlyphCount()));
  {
    // The glyphs and their layers last as long as the font: from bulk memory.
    const TBulkMemoryScope bulk;
    for (int i = 0; i < glyphCount; ++i) fFontContainer.AddGlyph();
  }
  if (const auto* cmap = TableAs<TTableCmap>(fFontTables, "cmap")) {
    fLastResort = ImportCharacters(*cmap, fFontContainer);
    ImportVariationSequences(*cmap, fFontContainer);
  }
  ImportGlobalMetrics();
  if (aContext == TImportContext::FromProject)
    for (const char* tag : {"avar", "cvar", "fvar", "gvar", "HVAR", "MVAR", "STAT", "VVAR"})
      fFontTables.DeleteTableByName(TTag(tag));
  MoveRawTablesToFont();
  if (const auto* gasp = TableAs<TTableGasp>(fFontTables, "gasp"))
    for (int i = 0; i < gasp->Count(); ++i)
      fFontContainer.GaspRanges().AddGaspRange(gasp->Get(i).RangeMaxPPEM, gasp->Get(i).RangeGaspBehavior);

  TVarImporter varImporter(fFontContainer);
  if (auto* fvar = TableAs<TTableFvar>(fFontTables, "fvar")) {
    TReadOnlyMemoryStream bytes = TableBytes(*fvar);
    varImporter.LoadFromStreamFvar(bytes);
  }
  ForceDefaultInstance();
  ImportInstanceProperties();
  ImportMasterMetrics();
  ImportOutlines();
  if (CheckAbort()) return false;
  if (!AllowNonZeroOffset) ImportGlyphMetrics();

  // Variation data.
  const auto run = [&](const char* aTag, void (TVarImporter::*aLoad)(TStream&)) {
    if (CheckAbort()) return false;
    if (auto* table = dynamic_cast<TTableStream*>(fFontTables.TableByName(TTag(aTag)))) {
      TReadOnlyMemoryStream bytes = TableBytes(*table);
      (varImporter.*aLoad)(bytes);
    }
    return true;
  };
  if (!run("gvar", &TVarImporter::LoadFromStreamGvar) || !run("avar", &TVarImporter::LoadFromStreamAvar) ||
      !run("STAT", &TVarImporter::LoadFromStreamSTAT) || !run("MVAR", &TVarImporter::LoadFromStreamMVAR))
    return false;
  if (CheckAbort()) return false;
  varImporter.InstantiateMasters();
  ImportItalicAngles();
  if (fFontTables.TableByName(TTag("CFF2")))
    if (!run("HVAR", &TVarImporter::LoadFromStreamHVAR) || !run("VVAR", &TVarImporter::LoadFromStreamVVAR))
      return false;
  if (aContext == TImportContext::ForWoffExport) return true;

  ImportColorData();
  fFontContainer.UpdateIndexes();
  ImportOpenTypeFeatures();
  if (CheckAbort()) return false;
  if (FixGlyphNames == TFixGlyphNames::fgnAlways ||
      (FixGlyphNames == TFixGlyphNames::fgnAuto && aContext == TImportContext::Normal && !fFontWasCFF &&
       !HasPostscriptNames()))
    fFontContainer.AutoNameGlyphs();
  if (CheckAbort()) return false;
  fFontContainer.SetUseMetricsExpressions();
  if (CheckAbort()) return false;
  if (aContext == TImportContext::Normal) {
    ImportNames();
    ImportVOLTSource();
    RegisterKernFeature(ImportKernTable());
  }
  if (CheckAbort()) return false;
  if (AllowNonZeroOffset) {
    const auto* hmtx = TableAs<TTableHmtx>(fFontTables, "hmtx");
    const auto* vmtx = TableAs<TTableVmtx>(fFontTables, "vmtx");
    for (int i = 0; hmtx && i < fFontContainer.Count() && i < hmtx->Count(); ++i)
      if (TOutlineMetrics* metrics = fFontContainer[i]->DefaultMetrics()) {
        metrics->InitMetricsVX13(hmtx->GetHorizontalMetricsLeftSide(i), hmtx->GetHorizontalMetricsWidth(i));
        if (vmtx && i < vmtx->Count())
          metrics->InitVerticalMetrics(vmtx->GetVerticalMetricsTopSide(i), vmtx->GetVerticalMetricsHeight(i));
      }
  }
  if (CheckAbort()) return false;
  // The masters the variation data made have no names yet: each is named
  // after the instance or the style values at its location, then all are
  // made unique and coloured.
  fFontContainer.ProcessFontMasters();
  return true;
}

void TOpenTypeImporter::ImportGlobalMetrics() {
  TGlobalMetrics& metrics = fFontContainer.GlobalMetrics();
  GlobalMetricsImport(*FontTableHead(), metrics);
  if (const auto* os2 = TableAs<TTableOS_2>(fFontTables, "OS/2")) GlobalMetricsImport(*os2, metrics);
  if (const auto* maxp = TableAs<TTableMaxp>(fFontTables, "maxp")) GlobalMetricsImport(*maxp, metrics);
  if (const auto* meta = TableAs<TTableMeta>(fFontTables, "meta")) GlobalMetricsImport(*meta, metrics);
  if (fLastResort) metrics.SetLastResort(true);
}

void TOpenTypeImporter::MoveRawTablesToFont() {
  for (int i = fFontTables.Count() - 1; i >= 0; --i) {
    TFontTable* table = fFontTables.Get(i);
    TTableStream* target = nullptr;
    if (dynamic_cast<TTableUnknown*>(table))
      target = &fFontContainer.UnknownTables().Add(table->TableTag());
    else if (dynamic_cast<TTableHinting*>(table))
      target = &fFontContainer.HintingTables().Add(table->TableTag());
    if (!target) continue;
    TTableStream& source = static_cast<TTableStream&>(*table);
    source.Stream().SetPosition(0);
    target->CopyFrom(source.Stream(), 0);
    fFontTables.Delete(i);
  }
}

void TOpenTypeImporter::ForceDefaultInstance() {
  TFontMasters& masters = fFontContainer.FontMasters();
  if (!masters.DefaultMaster()) masters.AddDefault();
  TFontMaster& master = *masters.DefaultMaster();
  TVarInstances& instances = fFontContainer.VarInstances();
  TVarInstance* instance = nullptr;
  if (!instances.FindByCoordinates(master.Coordinates(), instance)) {
    instance = &instances.AddInstance();
    instance->SetInclude(fFontContainer.VariationAxes().Used() == 0);
    instance->SubfamilyNameID = 17;
    instance->PostScriptNameID = 6;
    instance->Coordinates().Assign(master.Coordinates());
  }
  instance->SetSelected(true);
  master.SetSelected(true);
  fFontContainer.LayerInstance().SetLayer(&master);
}

void TOpenTypeImporter::ImportInstanceProperties() {
  TVarInstances& instances = fFontContainer.VarInstances();
  TVarInstance* defaultInstance = nullptr;
  if (!instances.FindByCoordinates(fFontContainer.FontMasters().DefaultMaster()->Coordinates(), defaultInstance))
    return;
  if (const auto* os2 = TableAs<TTableOS_2>(fFontTables, "OS/2")) VarInstanceImport(*os2, *defaultInstance);
  for (int i = 0; i < instances.Count(); ++i) {
    TVarInstance& instance = instances[i];
    if (&instance == defaultInstance) continue;
    instance.SetWeightClass(defaultInstance->WeightClass());
    instance.SetWidthClass(defaultInstance->WidthClass());
    instance.SetFamilyClass(defaultInstance->FamilyClass());
    instance.SetPanose(defaultInstance->Panose());
  }
  for (int i = 0; i < instances.Count(); ++i) fFontContainer.UpdateAxisValues(instances[i]);
}

void TOpenTypeImporter::ImportMasterMetrics() {
  TFontMaster& master = *fFontContainer.FontMasters().DefaultMaster();
  TVariationMetrics& m = master.Metrics();
  TMetricsExtended& ex = master.MetricsEx();
  const int32_t unitsPerEm = FontTableHead()->fUnitsPerEm;
  if (const auto* hhea = TableAs<TTableHhea>(fFontTables, "hhea")) VariationMetricsImport(*hhea, m, ex);
  const auto* post = TableAs<TTablePost>(fFontTables, "post");
  if (post) GlobalMetricsImport(*post, ex);
  if (const auto* vhea = TableAs<TTableVhea>(fFontTables, "vhea")) {
    fFontContainer.SetIncludesVertical(true);
    VariationMetricsImport(*vhea, m);
  } else {
    if (m.f_vasc == 0) m.f_vasc = Round32(unitsPerEm * 0.5);
    if (m.f_vdsc == 0) m.f_vdsc = -Round32(unitsPerEm * 0.5);
  }
  if (const auto* os2 = TableAs<TTableOS_2>(fFontTables, "OS/2")) {
    VariationMetricsImport(*os2, m);
  } else {
    m.f_hasc = ex.fAscender;
    m.f_hdsc = ex.fDescender;
    m.f_hlgp = ex.fLineGap;
    m.f_hcla = ex.fAscender;
    m.f_hcld = ex.fDescender;
  }
  if (m.f_hcla == 0 && m.f_hcld == 0) {
    m.f_hcla = ex.fAscender;
    m.f_hcld = ex.fDescender;
  }
  if (m.f_xhgt == 0) m.f_xhgt = Round32(unitsPerEm * 0.5);
  if (m.f_cpht == 0) m.f_cpht = Round32(unitsPerEm * 0.7);
  if (post) VariationMetricsImport(*post, m);
  if (const auto* gasp = TableAs<TTableGasp>(fFontTables, "gasp")) VariationMetricsImport(*gasp, m);
}

// --- outlines

void TOpenTypeImporter::ImportOutlines() {
  // The layers and outlines are long-lived and made all at once: from bulk memory.
  std::optional<TBulkMemoryScope> bulk(std::in_place);
  TFontMaster* master = fFontContainer.FontMasters().DefaultMaster();
  // A glyph of paths alone of a glyf or CFF table may get its default
  // master on first use: the read gives every glyph its master then.
  const bool glyf = fFontTables.TableByName(TTag("loca")) && fFontTables.TableByName(TTag("glyf"));
  const bool lazy = LazyMasters && master && (glyf || fFontTables.TableByName(TTag("CFF ")));
  if (!lazy)
    for (int i = 0; i < fFontContainer.Count(); ++i)
      if (!fFontContainer[i]->Layers().FindByMaster(master)) fFontContainer[i]->Layers().AddMaster(master);
  int connected = 0;
  if (fFontTables.TableByName(TTag("loca")) && fFontTables.TableByName(TTag("glyf"))) {
    if ((fVersion >> 16) != 1) {
      Warning("Unknown font format (version number %d.%d).", {fVersion >> 16, fVersion & 0xFFFF});
      fVersion = 0x00010000 | (fVersion & 0xFFFF);
    }
    RetrieveOutlinesFromGlyfTable();
  } else {
    if (fVersion != kVersionOTTO && fVersion != kVersionTOOT)
      RaiseError("The font contains an unknown sfnt version (version number %d.%d).",
                 {fVersion >> 16, fVersion & 0xFFFF});
    fVersion = kVersionOTTO;
    connected = RetrieveOutlinesFromCFFTable();
    fFontWasCFF = true;
  }
  bulk.reset();
  // A point-matched component is placed against the outlines of the glyphs
  // before it, connected, and those after it, not yet connected.
  for (int i = connected; i < fFontContainer.Count(); ++i)
    if (TGlyphLayerMaster* layer =
            fFontContainer[i]->MasterPending() ? nullptr : fFontContainer[i]->Layers().DefaultMaster()) {
      // An outline left pending by the read holds paths alone, or components
      // it connects when built; those hear that they changed, as connecting
      // them would tell them.
      if (layer->Outline().IsPending() && layer->Outline().GetNumberOfContours() > 0) continue;
      if (layer->Outline().IsPending() && layer->Outline().GetNumberOfComponentsElements() > 0) {
        layer->Outline().Changed();
        continue;
      }
      TOutlineElements& elements = layer->Outline().Elements();
      // Paths alone have nothing to connect, and adding them announced the
      // change already.
      if (elements.Count() > 0 && !elements.HasComponents()) continue;
      // A component of a glyph the font does not have is dropped as the
      // outline connects.
      for (int32_t e = 0; e < elements.Count(); ++e)
        if (const TOutlineComponent* c = elements.Items(e)->AsComponent())
          if (const int32_t g = c->Component().GlyphIndexOrg; !fFontContainer.ValidGlyphId(g))
            Warning("[fixed] Glyph index %d: its component of glyph index %d, beyond the font's %d glyphs, is dropped.",
                    {i, g, fFontContainer.Count()});
      elements.InitCompositeConnections();
      layer->Outline().FixAllNotAreXYValues();
    }
  ClearComponentCycles();
}

// A glyph whose components reach a cycle of components (lead back to a
// glyph they are made of, its own or another) cannot be drawn, nor written
// as a glyf record the sanitizers take; renderers refuse it. As the
// font's own set-up of its components does (TFontContainer::
// InitCompositeConnections), the outline of every glyph that reaches a
// cycle of components is cleared, glyph by glyph in glyph order, so that a
// cleared glyph no longer closes the cycles of the glyphs after it. The
// glyphs that may reach a cycle are found first over the components as
// connected, read from the pending masters' and outlines' records without
// making any; only those are handed to that set-up, which makes the masters
// it walks through.
void TOpenTypeImporter::ClearComponentCycles() {
  const size_t count = static_cast<size_t>(fFontContainer.Count());
  // The glyph indexes each glyph's main outline uses, one run a glyph.
  std::vector<uint32_t> first(count + 1, 0);
  std::vector<int32_t> uses;
  std::vector<TGlyphAccess*> glyphs;
  for (size_t i = 0; i < count; ++i) {
    first[i] = static_cast<uint32_t>(uses.size());
    TGlyphContainer& glyph = *fFontContainer[static_cast<int>(i)];
    glyphs.clear();
    if (glyph.MasterPending()) {
      const std::span<TGlyphAccess* const> pending = glyph.PendingComponentGlyphs();
      glyphs.assign(pending.begin(), pending.end());
    } else if (const TGlyphLayers* layers = glyph.LayersIfMade()) {
      if (const TOutlineBase* outline = layers->MainOutline()) outline->ComponentGlyphs(glyphs);
    }
    for (const TGlyphAccess* g : glyphs)
      if (g && g->GetGlyphIndex() >= 0 && static_cast<size_t>(g->GetGlyphIndex()) < count)
        uses.push_back(g->GetGlyphIndex());
  }
  first[count] = static_cast<uint32_t>(uses.size());
  if (uses.empty()) return;
  // Depth first without recursion (chains may be thousands of links deep):
  // a glyph reaches a cycle when one of its components is on the current
  // path or reaches one itself.
  enum : uint8_t { kNew, kOnPath, kDone };
  std::vector<uint8_t> state(count, kNew);
  std::vector<bool> reaches(count, false);
  std::vector<std::pair<size_t, uint32_t>> stack;  // glyph, next use
  bool any = false;
  for (size_t root = 0; root < count; ++root) {
    if (state[root] != kNew || first[root] == first[root + 1]) continue;
    state[root] = kOnPath;
    stack.emplace_back(root, first[root]);
    while (!stack.empty()) {
      auto& [g, next] = stack.back();
      if (next == first[g + 1]) {
        state[g] = kDone;
        const size_t done = g;
        stack.pop_back();
        if (reaches[done] && !stack.empty()) reaches[stack.back().first] = true;
        continue;
      }
      const size_t c = static_cast<size_t>(uses[next++]);
      if (state[c] == kOnPath) {
        reaches[g] = any = true;
      } else if (state[c] == kDone) {
        if (reaches[c]) reaches[g] = true;
      } else {
        state[c] = kOnPath;
        stack.emplace_back(c, first[c]);
      }
    }
  }
  if (!any) return;
  TCycleFreeOutlines cycleFree;
  for (size_t i = 0; i < count; ++i) {
    if (!reaches[i]) continue;
    TGlyphLayerMaster* layer = fFontContainer[static_cast<int>(i)]->Layers().DefaultMaster();
    if (!layer || !layer->Outline().HasComposites()) continue;
    layer->FixCompositeRecursion(cycleFree);
    if (!layer->Outline().HasComposites())
      Warning("[fixed] Glyph index %d: its components reach a cycle of components; its outline is cleared.",
              {static_cast<int>(i)});
  }
}

// loca may point several glyphs at the same bytes. A few bytes of flags with
// repeat counts make tens of thousands of points, so the bytes all glyphs
// read together stay within twice the table: sharing beyond that is refused
// before the glyphs are made, rather than decoded again and again.
void TOpenTypeImporter::CheckSharedGlyfData(int aCount) {
  const TTableLoca* loca = FontTableLoca();
  auto* glyf = TableAs<TTableGlyf>(fFontTables, "glyf");
  if (!loca || !glyf) return;
  const int64_t glyfSize = TableBytes(*glyf).Size();
  int64_t read = 0;
  for (int i = 0; i < aCount && i + 1 < loca->Count(); ++i) {
    const int64_t start = loca->Get(i).Offset, end = loca->Get(i + 1).Offset;
    if (end > start && end <= glyfSize) read += end - start;
    if (read > 2 * glyfSize)
      RaiseError("The font is not valid, as its glyphs share more glyf data than the table holds.");
  }
}

void TOpenTypeImporter::GiveDefaultMasters(int aCount, const std::shared_ptr<const TOutlineSource>& aSource,
                                           const uint8_t* aInstructionBytes, const std::function<bool(int)>& aPending,
                                           const std::function<void(int, TPendingMaster&)>& aFill) {
  TFontMaster* master = fFontContainer.FontMasters().DefaultMaster();
  std::shared_ptr<TPendingMasters> records;
  for (int i = 0; i < fFontContainer.Count(); ++i) {
    TGlyphContainer& glyph = *fFontContainer[i];
    if (!LazyMasters || !master || !aSource || i >= aCount || glyph.LayersIfMade() || !aPending(i)) {
      if (master && !glyph.Layers().FindByMaster(master)) glyph.Layers().AddMaster(master);
      continue;
    }
    if (!records)
      records = std::make_shared<TPendingMasters>(aSource, master, static_cast<size_t>(aCount), aInstructionBytes);
    TPendingMaster& record = (*records)[i];
    record.SourceIndex = i;
    aFill(i, record);
    glyph.SetPendingMaster(records, i);
  }
}

void TOpenTypeImporter::RetrieveOutlinesFromGlyfTable() {
  auto* loca = FontTableLoca();
  auto* glyf = TableAs<TTableGlyf>(fFontTables, "glyf");
  const auto* maxp = TableAs<TTableMaxp>(fFontTables, "maxp");
  const auto* hmtx = TableAs<TTableHmtx>(fFontTables, "hmtx");
  if (!loca || !glyf || !maxp || !hmtx)
    RaiseMissingTables({"glyf", "loca", "maxp", "hmtx"},
                       "The font is not valid, as maxp, glyf, loca, post and/ or hmtx table(s) are missing!");
  const auto* post = TableAs<TTablePost>(fFontTables, "post");
  TReadOnlyMemoryStream glyfStream = TableBytes(*glyf);
  const int64_t glyfSize = glyfStream.Size();
  const int count = std::min<int>(maxp->fNumGlyphs, fFontContainer.Count());
  std::vector<std::pair<int64_t, int64_t>> ranges(static_cast<size_t>(std::max(0, count)));
  for (int i = 0; i < count && i + 1 < loca->Count(); ++i)
    ranges[static_cast<size_t>(i)] = {loca->Get(i).Offset, loca->Get(i + 1).Offset};
  // The records are checked on all cores first. A simple glyph its reader
  // reads without a fault is left pending: its contours are read again from
  // a copy of the table's bytes on first use, and it answers its counts and
  // boxes from the check until then. So is a composite glyph the check lets
  // stay pending (see CheckGlyfRecords): its components are read on first
  // use and connected then to the glyphs they name now. Each takes its
  // instructions now and hears of its change as a read would tell it; its
  // default master is itself left to a record, to be made on first use.
  // Any other glyph is read now. The boxes are worked out in the check only
  // when the metrics measure them.
  const double angle = DefaultLayerItalicAngle(fFontContainer, count);
  const uint8_t* glyfBytes = glyfStream.DirectBytes();
  std::vector<TGlyfRecordRead> reads;
  // The advance widths the glyphs take from hmtx.
  std::vector<int32_t> widths(static_cast<size_t>(std::max(0, std::min(fFontContainer.Count(), hmtx->Count()))));
  for (size_t i = 0; i < widths.size(); ++i) widths[i] = hmtx->GetHorizontalMetricsWidth(static_cast<int>(i));
  if (glyfBytes)
    reads = CheckGlyfRecords(glyfBytes, glyfSize, ranges,
                             MetricsMeasureOutlines(fFontTables, FontTableHead(), fFontWasCFF), angle,
                             fFontContainer.Count(), widths, LazyMasters && !AllowNonZeroOffset && angle == 0);
  std::shared_ptr<const TOutlineSource> source;
  if (std::any_of(reads.begin(), reads.end(), [](const TGlyfRecordRead& r) { return r.Pending; })) {
    std::vector<int64_t> starts(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) starts[i] = ranges[i].first;
    // The glyphs the components of pending composites connect to, when
    // there are any.
    std::vector<uint32_t> glyphsAt;
    std::vector<TGlyphAccess*> glyphs;
    const auto composite = [](const TGlyfRecordRead& r) { return r.Pending && r.Facts.Components > 0; };
    if (std::any_of(reads.begin(), reads.end(), composite)) {
      glyphsAt.reserve(reads.size() + 1);
      for (const TGlyfRecordRead& read : reads) {
        glyphsAt.push_back(static_cast<uint32_t>(glyphs.size()));
        if (composite(read))
          for (const uint16_t g : read.Components) glyphs.push_back(fFontContainer.GlyphAt(g));
      }
      glyphsAt.push_back(static_cast<uint32_t>(glyphs.size()));
    }
    source = std::make_shared<TGlyfOutlineSource>(glyfBytes, glyfSize, std::move(starts), std::move(glyphsAt),
                                                  std::move(glyphs));
  }
  // The records' instructions are read from the source's copy of the table.
  // A glyph without a record (an empty range: a space) gets a master with
  // an empty outline and its advance, so it is left to a record of no
  // outline too, unless the metrics measure the outlines.
  const bool measured = MetricsMeasureOutlines(fFontTables, FontTableHead(), fFontWasCFF);
  const auto empty = [&](size_t at) { return !measured && at < reads.size() && ranges[at].second == ranges[at].first; };
  GiveDefaultMasters(
      count, source, source ? static_cast<const TGlyfOutlineSource&>(*source).Bytes() : nullptr,
      [&](int i) {
        const size_t at = static_cast<size_t>(i);
        return (at < reads.size() && reads[at].Pending &&
                (reads[at].Facts.Contours > 0 || reads[at].Facts.Components > 0) &&
                ranges[at].second > ranges[at].first && ranges[at].second <= glyfSize) ||
               empty(at);
      },
      [&](int i, TPendingMaster& aRecord) {
        const TGlyfRecordRead& read = reads[static_cast<size_t>(i)];
        // Only an empty glyph's record holds no contours and no components.
        aRecord.NoOutline = read.Facts.Contours == 0 && read.Facts.Components == 0;
        aRecord.Facts = read.Facts;
        aRecord.InstructionsAt = read.InstructionsAt;
        aRecord.InstructionLength = read.InstructionLength;
        aRecord.MayTakeBaseMetrics = read.MayTakeBaseMetrics;
      });
  int reported = -1;
  for (int i = 0; i < count; ++i) {
    TGlyphContainer& glyph = *fFontContainer[i];
    const auto [start, end] = ranges[static_cast<size_t>(i)];
    if (end != start && !glyph.HasMasterRecord()) {
      TGlyphLayerMaster* layer = glyph.Layers().DefaultMaster();
      if (end > start && end <= glyfSize) {
        if (!reads.empty() && reads[static_cast<size_t>(i)].Pending) {
          const TGlyfRecordRead& read = reads[static_cast<size_t>(i)];
          TOutlineBase& outline = layer->Outline();
          outline.SetPending(source, i, read.Facts);
          outline.Changed();
          if (read.InstructionLength > 0)
            outline.InstructionStream().WriteBuffer(glyfBytes + read.InstructionsAt, read.InstructionLength);
          outline.Changed();
        } else {
          try {
            layer->Outline().LoadFromGlyfStream(glyfStream, i, start, end);
          } catch (const Exception&) {
            layer->Outline().Clear();
          }
        }
      } else {
        Warning("[fixed] Glyph index %d offsets not correct: GlyphOffsetBegin %d GlyphOffsetEnd %d", {i, start, end});
      }
    }
    if (post && i < post->NumberOfEntries()) glyph.SetName(post->PostScriptNameEntries[static_cast<size_t>(i)]);
    const int percentage = 20 + Round32(80.0 * i / count);
    if (percentage != reported) Progress(reported = percentage);
  }
}

int TOpenTypeImporter::RetrieveOutlinesFromCFFTable() {
  auto* cff = TableAs<TTableCFF>(fFontTables, "CFF ");
  const auto* post = TableAs<TTablePost>(fFontTables, "post");
  const auto* hmtx = TableAs<TTableHmtx>(fFontTables, "hmtx");
  if (!cff) {
    // Per-glyph metrics need hmtx, so a CFF2 font needs it as well as post.
    auto* cff2 = TableAs<TTableCFF2>(fFontTables, "CFF2");
    if (!cff2 || !post || !hmtx)
      RaiseMissingTables({"CFF ", "CFF2", "post", "hmtx"},
                         "The font is not valid, as maxp, CFF, CFF2, post and/ or hmtx table(s) are missing!");
    TReadOnlyMemoryStream bytes = TableBytes(*cff2);
    TCFF2Importer(fFontContainer).LoadFromCFF2Table(bytes);
    const int count = std::min(fFontContainer.Count(), post->NumberOfEntries());
    for (int i = 0; i < count; ++i) fFontContainer[i]->SetName(post->GetPostScriptName(i));
    return 0;
  }
  if (!post || !hmtx)
    RaiseMissingTables({"post", "hmtx"},
                       "The font is not valid, as maxp, CFF, CFF2, post and/ or hmtx table(s) are missing!");
  const auto* cmap = TableAs<TTableCmap>(fFontTables, "cmap");
  const TStandardEncodingGlyph encoding = [cmap](int32_t aCode) {
    return cmap ? cmap->GetGlyphIndexFromAdobeStandardEncodingVector(aCode) : -1;
  };
  const int count = std::min(fFontContainer.Count(), cff->GetGlyphCount());
  // The charstrings are checked on all cores: each glyph is read into a list
  // of the reader's own and dropped, keeping what it told. A glyph of paths
  // alone that broke no rule is left pending: its outline is read again from
  // the charstrings on first use and answers its counts and boxes from the
  // check until then. Any other glyph is read now. In glyph order, each
  // outline then hears once of what it got, the glyph's warnings are passed
  // on, a glyph that broke a rule is emptied, and the glyph is named.
  const double angle = DefaultLayerItalicAngle(fFontContainer, count);
  std::vector<TTableCFF::TGlyphRead> reads = cff->CheckGlyphOutlines(encoding, count, angle);
  std::shared_ptr<const TOutlineSource> source;
  const auto pendingRead = [](const TTableCFF::TGlyphRead& r) { return r.PathsOnly && !r.Failed; };
  if (std::any_of(reads.begin(), reads.end(), pendingRead)) source = cff->OutlineSource();
  GiveDefaultMasters(
      count, source, nullptr, [&](int i) { return pendingRead(reads[i]); },
      [&](int i, TPendingMaster& aRecord) { aRecord.Facts = reads[i].Facts; });
  int reported = -1;
  const auto passOnAndName = [&](int i, const TTableCFF::TGlyphRead& aRead) {
    for (const std::string& warning : aRead.Warnings) cff->PassOnWarning(warning);
    std::string name = post->GetPostScriptName(i);
    if (name.empty()) name = cff->GetGlyphName(i);
    fFontContainer[i]->SetName(name);
  };
  for (int i = 0; i < count; ++i) {
    TGlyphContainer& glyph = *fFontContainer[i];
    const TTableCFF::TGlyphRead& read = reads[i];
    const bool pending = pendingRead(read);
    if (glyph.HasMasterRecord()) {
      passOnAndName(i, read);
      const int percentage = 20 + Round32(80.0 * i / count);
      if (percentage != reported) Progress(reported = percentage);
      continue;
    }
    TGlyphLayerMaster* layer = glyph.Layers().DefaultMaster();
    TOutlineBase& outline = layer->Outline();
    if (pending) {
      outline.SetPending(source, i, read.Facts);
      if (read.Facts.Contours > 0) outline.Changed();
    } else {
      TOutlineElements& elements = outline.Elements();
      std::function<void(TOutlineElements*)> hook = std::move(elements.fOnChange);
      elements.fOnChange = nullptr;
      cff->ReadGlyphOutline(encoding, i, elements);
      elements.fOnChange = std::move(hook);
      if (elements.Count() > 0 && elements.fOnChange) elements.fOnChange(&elements);
    }
    passOnAndName(i, read);
    if (read.Failed) outline.Clear();
    // A charstring's components (seac) are placed by offsets, so each glyph
    // is connected to them at once; an outline of paths alone only hears
    // that it changed, as connecting it would tell it.
    if (pending)
      outline.Changed();
    else if (read.PathsOnly)
      outline.Elements().NotifyChanged();
    else
      outline.Elements().InitCompositeConnections();
    const int percentage = 20 + Round32(80.0 * i / count);
    if (percentage != reported) Progress(reported = percentage);
  }
  // Nothing reads the CFF font after this: its parsed form and the table's
  // bytes (15 MB for a CJK font) go before the rest of the font is read.
  reads.clear();
  cff->ReleaseData();
  return count;
}

namespace {

// The outline boxes the glyph metrics are measured against, worked out on
// all cores beforehand. An outline of paths alone reads nothing but itself
// and its font's settings; an outline with components reads its components'
// outlines, so it is left to the metrics, which work in glyph order.
void PrepareOutlineBoxes(TFontContainer& aFont) {
  const TFontMaster* master = aFont.FontMasters().DefaultMaster();
  const double angle = master ? aFont.ItalicAngle(aFont.MasterLayer(master)) : 0;
  ParallelFor(static_cast<size_t>(aFont.Count()), [&](size_t aIndex) {
    TGlyphContainer& glyph = *aFont[static_cast<int>(aIndex)];
    // A pending master's boxes are those of the read while the angle holds.
    if (TPendingMaster* record = glyph.PendingMasterToFill())
      if (angle == record->Facts.Angle) {
        record->BoxesAsked = true;
        return;
      }
    TGlyphLayerMaster* layer = glyph.Layers().DefaultMaster();
    if (!layer) return;
    if (layer->Outline().HasComposites()) return;
    layer->Outline().BoundingBoxInk();
  }, 1024);
}

}  // namespace

void TOpenTypeImporter::ImportGlyphMetrics() {
  const auto* hmtx = TableAs<TTableHmtx>(fFontTables, "hmtx");
  if (!hmtx) return;
  const bool advanceOnly = fFontWasCFF || (FontTableHead()->fFlags & 2) != 0;
  const auto* vmtx = TableAs<TTableVmtx>(fFontTables, "vmtx");
  if (MetricsMeasureOutlines(fFontTables, FontTableHead(), fFontWasCFF)) PrepareOutlineBoxes(fFontContainer);
  GlyphMetricsImport(*hmtx, vmtx, advanceOnly, fFontContainer);
}

void TOpenTypeImporter::ImportItalicAngles() {
  TFontMasters& masters = fFontContainer.FontMasters();
  const TVariationAxes& axes = fFontContainer.VariationAxes();
  TVariationAxis* slant = nullptr;
  if (axes.FindUsedByTag(TTag("slnt"), slant))
    for (int i = 0; i < masters.Count(); ++i) {
      TFontMaster& master = masters[i];
      const int at = slant->LocationIndex();
      if (master.IsPrimary() && at >= 0 && at < master.Coordinates().Count())
        master.MetricsEx().fItalicAngle = master.Coordinates()[at];
    }
  fFontContainer.CalcCaretOffsets();
}

// --- colour, layout, names

void TOpenTypeImporter::ImportColorData() {
  if (const TTableCPAL* cpal = FontTableCPAL()) {
    ImportPalettes(*cpal, fFontContainer);
  }
  if (const TTableCOLR* colr = FontTableCOLR()) ImportColorLayers(*colr, fFontContainer);
  if (const TTableSVG* svg = FontTableSVG()) ImportSVGDocuments(*svg, fFontContainer);
}

void TOpenTypeImporter::ImportOpenTypeFeatures() {
  TOpenTypeFeatureSet& features = fFontContainer.GetFeatureSet();
  features.Clear(true);
  auto* gdef = TableAs<TTableGDEF>(fFontTables, "GDEF");
  auto* gsub = TableAs<TTableGSUB>(fFontTables, "GSUB");
  auto* gpos = TableAs<TTableGPOS>(fFontTables, "GPOS");
  if (!gdef && !gsub && !gpos) return;
  if (gdef && !gdef->IsEmpty()) {
    TReadOnlyMemoryStream bytes = TableBytes(*gdef);
    ReadTableData(TTag("GDEF"), [&] { TGDEFOpenTypeFeatureSetReader(&features).LoadFromStream(bytes); });
  }
  if (gsub && !gsub->IsEmpty()) {
    TReadOnlyMemoryStream bytes = TableBytes(*gsub);
    ReadTableData(TTag("GSUB"), [&] { TGSUBOpenTypeFeatureSetReader(&features).LoadFromStream(bytes); });
  }
  // The components each ligature's mark attachments carry: the GPOS reader
  // raises a glyph's computed count to its LigatureAttach's componentCount,
  // and marking the glyph flags below starts the computed counts afresh.
  std::vector<int32_t> attachedComponents;
  if (gpos && !gpos->IsEmpty()) {
    TReadOnlyMemoryStream bytes = TableBytes(*gpos);
    std::vector<int32_t> before(static_cast<size_t>(fFontContainer.Count()));
    for (int32_t i = 0; i < fFontContainer.Count(); ++i) before[static_cast<size_t>(i)] = fFontContainer[i]->LigaCompCountCalc();
    {
      // The glyphs' anchors last as long as the font: from bulk memory.
      const TBulkMemoryScope bulk;
      ReadTableData(TTag("GPOS"), [&] { TGPOSOpenTypeFeatureSetReader(&features).LoadFromStream(bytes); });
    }
    for (int32_t i = 0; i < fFontContainer.Count(); ++i) {
      const int32_t count = fFontContainer[i]->LigaCompCountCalc();
      if (count > before[static_cast<size_t>(i)]) {
        attachedComponents.resize(static_cast<size_t>(fFontContainer.Count()));
        attachedComponents[static_cast<size_t>(i)] = count;
      }
    }
  }
  if (fFontContainer.IsReadOnly()) return;
  features.PrepareAfterLoad();
  features.RebuildIds();
  features.MarkGlyphFlags(false);
  // A ligature takes the count its substitutions give it, but never fewer
  // components than its mark attachments have: the writer stores that many,
  // and the anchors of the others would be lost.
  for (int32_t i = 0; i < fFontContainer.Count(); ++i) {
    TGlyphContainer& glyph = *fFontContainer[i];
    if (glyph.OTType() != TGlyphOpenTypeType::gotLigature) continue;
    const int32_t attached =
        static_cast<size_t>(i) < attachedComponents.size() ? attachedComponents[static_cast<size_t>(i)] : 0;
    glyph.SetLigaCompCount(std::max(glyph.LigaCompCountCalc(), attached));
  }
}

void TOpenTypeImporter::ImportNames() {
  const auto* name = TableAs<TTableName>(fFontTables, "name");
  if (!name) return;
  TGlobalMetrics& global = fFontContainer.GlobalMetrics();
  TVarInstance* instance = nullptr;
  fFontContainer.VarInstances().FindByCoordinates(fFontContainer.FontMasters().DefaultMaster()->Coordinates(),
                                                  instance);
  const auto target = [&](int aNameID) -> TSingleNameList* {
    switch (aNameID) {
      case 0: return &global.fNameCopyright;
      case 7: return &global.fNameTrademark;
      case 8: return &global.fNameVendor;
      case 9: return &global.fNameDesigner;
      case 10: return &global.fNameDescription;
      case 11: return &global.fNameVendorURL;
      case 12: return &global.fNameDesignerURL;
      case 13: return &global.fNameLicense;
      case 14: return &global.fNameLicenseURL;
      case 16: return &global.fFontName;
      case 19: return &global.fNameSample;
      case 23: return &global.fNamePaletteBackgroundLight;
      case 24: return &global.fNamePaletteBackgroundDark;
      case 25: return &global.fNameVarPostScriptPrefix;
      default: break;
    }
    if (!instance) return nullptr;
    switch (aNameID) {
      case 1: return &instance->NameFontFamily();
      case 2: return &instance->NameFontSubfamily();
      case 3: return &instance->NameUniqueFontID();
      case 4: return &instance->NameFullFontName();
      case 5: return &instance->NameVersion();
      case 6: return &instance->NamePostScript();
      case 17: return &instance->NameTypographicSubfamily();
      case 18: return &instance->NameCompatibleFull();
      case 20: return &instance->NamePostScriptCIDFindfontName();
      case 21: return &instance->NameWWSFamily();
      case 22: return &instance->NameWWSSubfamily();
      default: return nullptr;
    }
  };
  const int encoding = fFontContainer.IsSymbol() ? 0 : 1;
  const TNamePlatformList* windows = name->GetPlatform(3, encoding);
  const TNamePlatformList* mac = name->GetPlatform(1, 0);
  for (const TNamePlatformList* platform : {mac, windows}) {
    if (!platform) continue;
    for (const auto& language : platform->NameLanguageList)
      for (const auto& field : language->NameLanguageList)
        if (field->NameID <= 25 && field->NameID != 15)
          if (TSingleNameList* names = target(field->NameID)) {
            // Macintosh names stand in for the default language only.
            if (platform == mac) {
              if (!names->GetContainsDefault()) names->SetDefaultName(field->NameString);
            } else {
              names->ForceName(language->LanguageID, field->NameString);
            }
          }
  }
  if (windows)
    for (const auto& language : windows->NameLanguageList)
      for (const auto& field : language->NameLanguageList) {
        const int id = field->NameID, lang = language->LanguageID;
        fFontContainer.GetFeatureSet().FeatureParams().ProcessNaming(lang, id, field->NameString);
        fFontContainer.VariationAxes().ProcessNaming(lang, id, field->NameString);
        fFontContainer.VarInstances().ProcessNaming(lang, id, field->NameString);
        fFontContainer.StyleAttributes().ProcessNaming(lang, id, field->NameString);
      }
  fFontContainer.FixFontNames();
}

void TOpenTypeImporter::ImportVOLTSource() {
  const auto* tsiv = TableAs<TTableTSIV>(fFontTables, "TSIV");
  const TVOLTImportFactory& factory = VOLTImportFactory();
  if (!tsiv || !factory) return;
  std::string text;
  for (const std::string& line : tsiv->fData) text += line + "\n";
  std::unique_ptr<IVOLTImport> compiler = factory();
  if (!compiler) return;
  std::unique_ptr<TOpenTypeFeatureSet> compiled = compiler->CompileProject(
      text, fFontContainer, {TVOLTParseOption::vpoUseGlyphIds, TVOLTParseOption::vpoCopyGlyphNames});
  if (compiled && compiled->fScripts.Count() > 0) ApplyStagedFeatureSet(fFontContainer, std::move(compiled));
}

TAbstractFeatureSetLookup* TOpenTypeImporter::ImportKernTable() {
  const auto* kern = TableAs<TTableKern>(fFontTables, "kern");
  if (!kern) return nullptr;
  fLegacyKern = true;
  return TKerningConverter().KernToGPOS(fFontContainer.GetFeatureSet(), *kern);
}

void TOpenTypeImporter::RegisterKernFeature(TAbstractFeatureSetLookup* aKernLookup) {
  if (!aKernLookup) return;
  TOpenTypeFeatureSet& set = fFontContainer.GetFeatureSet();
  const uint32_t kernTag = OTTag("kern");
  TOpenTypeFeatureArray ownKerning(set);
  ownKerning.RemoveGSUB();
  ownKerning.RemoveAllFeaturesExcept(kernTag);
  ownKerning.RemoveAllGPOSLookupsExcept(TLookupKind::lkPairAdjustment);
  if (ownKerning.Count() > 0) {
    // The font's GPOS kerning takes precedence over its kern table.
    set.DeleteLookup(aKernLookup);
    return;
  }
  TOpenTypeFeatureScript* latin = set.Scripts().FindByTag(OTTag("latn"));
  if (!latin) latin = set.AddScript(OTTag("latn"));
  TOpenTypeFeature* feature = set.AddFeature(kernTag, false);
  feature->fName = TKerningConverter::kLookupName;
  feature->fLookups.Add(aKernLookup);
  latin->ForceLanguage(DefaultLanguageSystemTag)->fFeatures.Add(feature);
  set.Recount();
}

// --- the load worker

TFontLoadThread::TFontLoadThread(TStream& aStream, TFixGlyphNames aFixGlyphNames, TFontContainer& aFontContainer,
                                 int aCollectionIndex)
    : TProgressThreadEx("TFontLoadThread"),
      fStream(aStream),
      fCollectionIndex(aCollectionIndex),
      fOpenTypeImporter(std::make_unique<TOpenTypeImporter>(aFontContainer)) {
  fOpenTypeImporter->FixGlyphNames = aFixGlyphNames;
  fOpenTypeImporter->OnCheckAbortEx = [this](void* aSender, bool& aAbort) {
    aAbort = DoCheckAbort(aSender, aAbort) || Aborted();
  };
  fOpenTypeImporter->OnProgress = [this](TObjectEx*, const std::string& aActivity, int aPercentage, bool) {
    UpdateProgress(aActivity, aPercentage, false);
  };
}

TFontLoadThread::~TFontLoadThread() { TerminateAndWait(); }

void TFontLoadThread::Perform() { fOpenTypeImporter->ImportFromStream(fStream, TImportContext::Normal, fCollectionIndex); }

}  // namespace vf
