// TOpenTypeImporter: one TrueType or OpenType font (glyf, CFF or CFF2 outlines,
// static or variable; a member of a collection by its index) read from a
// stream into a font container. It reads the table directory (head, hhea,
// maxp and vhea first), makes one table object per directory entry it keeps,
// and fills the container inside one update bracket, which is closed also
// when the import fails or is aborted: glyphs and characters, variation
// sequences, font-wide values, raw tables, gasp ranges, axes and instances,
// master metrics, outlines, per-glyph metrics, masters and their layers,
// palettes, colour layers and SVG documents, the layout (GDEF, GSUB, GPOS),
// generated glyph names (FixGlyphNames), metric expressions for composites
// that take their metrics from their first component, names, and the
// kerning of a kern table (a pair lookup "KerningFromKernTable" under a kern
// feature of latn, dropped when the font has GPOS kern pairs).
//
// Errors: tables that cannot be read raise FontException (or the variation
// importer's EVARException) and end the import; recoverable damage goes to
// the warning collector and to Warnings(), and the import goes on. Every
// table is read from a window of its own bytes, so no reader reaches past
// its table, and a table that runs past the end of the file is cut there.
//
// TFontLoadThread runs ImportFromStream on a progress worker: the import's
// progress and abort checks go through the thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/tag.h"
#include "foundation/objectex.h"
#include "foundation/progressthread.h"
#include "sfnt/fonttables.h"

namespace vf {

class TFontContainer;
class TStream;
class TTableHead;
class TTableLoca;
class TTableMaxp;
class TTableCOLR;
class TTableCPAL;
class TTableSVG;
class TAbstractFeatureSetLookup;
class TOutlineSource;
struct TPendingMaster;

enum class TImportContext : uint8_t { Normal, FromProject, ForWoffExport };
enum class TFixGlyphNames : uint8_t { fgnNever, fgnAlways, fgnAuto };


class TOpenTypeImporter : public TObjectEx {
public:
  explicit TOpenTypeImporter(TFontContainer& aFontContainer);
  ~TOpenTypeImporter() override;
  TOpenTypeImporter(const TOpenTypeImporter&) = delete;
  TOpenTypeImporter& operator=(const TOpenTypeImporter&) = delete;
  std::string ClassName() const override { return "TOpenTypeImporter"; }
  TExceptionClass ExceptionClass() const override;

  // Reads the whole file; a failure's message names the file.
  void ImportFromFile(const std::string& aFileName, int aCollectionIndex = 0);
  // The stream's font, or member aCollectionIndex when it holds a
  // collection. A stream with nothing after its position raises
  // FontException "Stream is empty!".
  void ImportFromStream(TStream& aStream, TImportContext aContext, int aCollectionIndex = 0);
  // True when the file's directory up to the head record lies inside the
  // file and head carries the magic number.
  static bool IsValidTrueType(const std::string& aFileName);

  uint32_t Version() const { return fVersion; }
  bool FontWasCFF() const { return fFontWasCFF; }
  bool LegacyKern() const { return fLegacyKern; }
  bool HasPostscriptNames() const;
  const TFontTables& FontTables() const { return fFontTables; }
  TFontTable* Table(const char* aTag) const { return fFontTables.TableByName(TTag(aTag)); }
  TTableHead* FontTableHead() const;
  TTableLoca* FontTableLoca() const;
  TTableCOLR* FontTableCOLR() const;
  TTableCPAL* FontTableCPAL() const;
  TTableSVG* FontTableSVG() const;
  // The warnings of the last import, in the order they were met.
  const std::vector<std::string>& Warnings() const { return fWarnings; }

  bool OptionAllowUnknownTables = true;
  // fgnAlways renames every glyph after the layout is read; fgnAuto only a
  // TrueType font without post names opened as a file.
  TFixGlyphNames FixGlyphNames = TFixGlyphNames::fgnAlways;
  bool AllowNonZeroOffset = false;
  // The stream holds the font file for this import alone: when it is a
  // memory stream, its bytes are freed as soon as the tables are read, so
  // that the file and the glyphs made from it are not held at once.
  bool ReleaseStreamAfterTables = false;
  // A glyph of paths alone gets its default master when its layers are
  // first asked for, made from a record of what the read found; off, every
  // glyph gets it as it is read.
  bool LazyMasters = true;
  TOnExtendedProgress OnProgress;
  TOnCheckAbortEx OnCheckAbortEx;

private:
  void ImportFont(TStream& aStream, TImportContext aContext, int64_t aBaseOffset);
  bool Steps(TStream& aStream, TImportContext aContext, int64_t aBaseOffset);
  void ReadTableDirectory(TStream& aStream, int64_t aBaseOffset);
  // Raises aMessage, or that the font is cut short when one of aTags is
  // missing because its record places it beyond the end of the file.
  [[noreturn]] void RaiseMissingTables(std::initializer_list<const char*> aTags, const std::string& aMessage);
  void CreateTableForTag(TStream& aStream, const TTag& aTag, int64_t aOffset, int64_t aLength);
  void ImportGlobalMetrics();
  void MoveRawTablesToFont();
  void ForceDefaultInstance();
  void ImportInstanceProperties();
  void ImportMasterMetrics();
  void ImportOutlines();
  // Clears, and reports, the outlines of the glyphs whose components reach
  // a cycle of components.
  void ClearComponentCycles();
  // Refuses a loca that points the first aCount glyphs at more glyf bytes
  // than twice the table holds, before any glyph is made.
  void CheckSharedGlyfData(int aCount);
  void RetrieveOutlinesFromGlyfTable();
  // Every glyph gets its default master before the outlines are read, as
  // the components a read connects look for their glyphs' masters, except
  // a glyph without layers among the first aCount whose outline aPending
  // says the read leaves pending on aSource: it leaves its master to a
  // record (aFill gives it the read's facts), made on first use as the
  // read makes it. aInstructionBytes hold the records' instructions.
  void GiveDefaultMasters(int aCount, const std::shared_ptr<const TOutlineSource>& aSource,
                          const uint8_t* aInstructionBytes, const std::function<bool(int)>& aPending,
                          const std::function<void(int, TPendingMaster&)>& aFill);
  // Returns how many glyphs from the first it connected to their
  // components as it named them.
  int RetrieveOutlinesFromCFFTable();
  void ImportGlyphMetrics();
  bool ImportVariations(TImportContext aContext);
  void ImportItalicAngles();
  void ImportColorData();
  void ImportOpenTypeFeatures();
  void ImportNames();
  void ImportVOLTSource();
  // The kern table's pairs as a new lookup, or none without a kern table.
  TAbstractFeatureSetLookup* ImportKernTable();
  void RegisterKernFeature(TAbstractFeatureSetLookup* aKernLookup);
  void Warning(std::string_view aFormat, const TFormatArgs& aArgs);
  void Progress(int aPercentage);
  bool CheckAbort();

  TFontContainer& fFontContainer;
  TFontTables fFontTables;
  uint32_t fVersion = 0;
  std::string fProgressActivity;
  bool fFontWasCFF = false;
  bool fLegacyKern = false;
  bool fLastResort = false;
  std::vector<std::string> fWarnings;
  int fTablesCreated = 0, fTableCount = 0;
  // The tags of the table records that lie beyond the end of the file.
  std::vector<TTag> fTablesBeyondEnd;
};

class TFontLoadThread : public TProgressThreadEx {
public:
  // aStream belongs to the caller and must outlive the thread's job.
  TFontLoadThread(TStream& aStream, TFixGlyphNames aFixGlyphNames, TFontContainer& aFontContainer,
                  int aCollectionIndex = 0);
  ~TFontLoadThread() override;
  void Perform() override;
  TOpenTypeImporter& OpenTypeImporter() const { return *fOpenTypeImporter; }

private:
  TStream& fStream;
  int fCollectionIndex;
  std::unique_ptr<TOpenTypeImporter> fOpenTypeImporter;
};

}  // namespace vf
