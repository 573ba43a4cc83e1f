// TOpenTypeExporter: one font container written as one or more sfnt font
// files (TrueType or CFF outlines), optionally as WOFF/WOFF2 and optionally
// hinted by ttfautohint. The source container is never changed: every file
// is made from a private working copy that the preparation passes reduce to
// one master (or the variable font), clean up and convert, and from which
// one table object per output table is built (exportpreparation.cpp,
// exporttables.cpp).
//
// The sfnt container: a 12-byte offset table (sfntVersion, numTables and the
// binary-search values of 16-byte records), the table records in ascending
// tag order (the order of TFontTables) and the table data in the preferred
// order (a built-in list per outline flavour, or the override file
// TableOffsetOrder.txt / TableOffsetOrderCFF.txt of the data folder), each
// table on a 4-byte boundary and padded with zeros. A record's checksum
// covers the padded data; head.checkSumAdjustment makes the whole-file sum
// 0xB1B0AFBA.
//
// Files: the font is assembled in memory, written to a temporary file in the
// target folder and renamed over the target, so a failed or aborted export
// leaves the target as it was. Every file name made from font or project
// data is reduced to a safe base name inside the chosen folder.
//
// Threads: one worker runs an entry point; Abort may come from any thread and
// only sets a flag that the export checks before every step.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"

namespace vf {

class TAbstractTTFExportOptions;
class TBaseLayer;
class TBaseLayerInstance;
class TFontContainer;
class TFontMaster;
class TFontTable;
class TFontTables;
class TOpenTypeFeatureTagRecList;
class TStream;
class TVarInstance;
class TVarInstances;
class TVFVariableFont;
class TVFVariableFonts;
class TTableCmap;
class TTableCFF;
class TTableCOLR;
class TTableCPAL;
class TTableGDEF;
class TTableGPOS;
class TTableGSUB;
class TTableGasp;
class TTableGlyf;
class TTableHead;
class TTableHhea;
class TTableHmtx;
class TTableLoca;
class TTableMaxp;
class TTableMeta;
class TTableName;
class TTableOS_2;
class TTablePost;
class TTableSVG;
class TTableVhea;
class TTableVmtx;
class TTableSTAT;
class TTableAvar;
class TTableFvar;
class TTableGvar;
class TTableMVAR;
class TTableHinting;
class TTableUnknown;
class TFontTable;

// An export that was aborted.
class ETTFExportAborted : public Exception {
public:
  ETTFExportAborted() : Exception("The export was aborted.") {}
};

enum class TExistingFileAction : uint8_t;  // sfnt/exportoptions.h

// Reads every default-master outline of aFont that its import left to be
// read on first use, on all cores at once; an export does so first.
void ReadPendingOutlines(TFontContainer& aFont);

// The sfnt helpers every writer of the program shares.
namespace sfnt {
// The built-in preferred data orders.
const std::vector<std::string>& DefaultTableOffsetOrder(bool aAsCFF);
// The order of an override file's text: comment lines (first character ';')
// dropped, every other line padded with blanks and cut to four characters.
std::vector<std::string> ParseTableOffsetOrder(const std::string& aText);
// The override file for the flavour from the program's data folder when it
// exists (read errors keep what was read), else the built-in list.
std::vector<std::string> PreferredTableOffsetOrder(bool aAsCFF);
// aName reduced to a file name inside a folder: refuses (FontException) a
// name that is absolute or has a ".." part; a directory part is dropped and
// what file names cannot hold removed; "Font" when nothing is left.
std::string SafeBaseName(const std::string& aName);
// Where a file meant for aFileName goes under the existing-file policy: the
// name itself, a free "name(n).ext" (efaForceUnique), or empty when it is to
// be skipped (efaSkip and the file exists). efaRenameExisting moves an
// existing file to a free name first, and refuses (FontException) a file
// aIsInstalled says is an installed font.
std::string ExistingFileTarget(const std::string& aFileName, TExistingFileAction aAction,
                               const std::function<bool(const std::string&)>& aIsInstalled);
}  // namespace sfnt

// What the exporter may do with the font it is given. It prepares the model
// of each file in a working copy of the font (esCopy). A caller that discards
// the font after the export (a converter, a command-line build) gives it up
// (esGivenUp): an export that writes one file then prepares its model in the
// font itself, which saves copying it and freeing the copy, and leaves the
// font in the state the export brought it to, fit only to be freed. An export
// of several files works on copies all the same.
enum class TExportSource : uint8_t { esCopy, esGivenUp };

class TOpenTypeExporter : public TObjectEx {
public:
  // aLayer is the source layer of single-instance exports (a master of
  // aFontContainer or an interpolated location); nullptr: the default master.
  TOpenTypeExporter(TFontContainer& aFontContainer, TAbstractTTFExportOptions& aOptions, const TBaseLayer* aLayer,
                    TExportSource aSource = TExportSource::esCopy);
  ~TOpenTypeExporter() override;
  TOpenTypeExporter(const TOpenTypeExporter&) = delete;
  TOpenTypeExporter& operator=(const TOpenTypeExporter&) = delete;
  std::string ClassName() const override { return "TOpenTypeExporter"; }
  TExceptionClass ExceptionClass() const override;

  // Exactly one font (or one WOFF/WOFF2 pair) named aFilename.
  void ExportToFile(const std::string& aFilename);
  // One file per variable font, master or instance, named automatically.
  void ExportToFolder(const std::string& aFolder);
  // One sfnt font into aStream from its position (never WOFF, never hinted).
  void ExportToStream(TStream& aStream);
  void Abort() { fAborted.store(true); }
  bool DidHintingFail() const;

  TFontContainer& FontContainer() const { return *fFontContainer; }
  TFontTables& FontTables() const { return *fFontTables; }
  const TOpenTypeFeatureTagRecList& FeatureTags() const { return *fFeatureTags; }
  bool Aborted() const { return fAborted.load(); }
  uint32_t HintExitCode() const { return fHintExitCode; }
  const std::string& HintErrorMsg() const { return fHintMessage; }
  // The number of files the current entry point writes, and the one being written.
  int NumberOfExports() const { return fNumberOfExports; }
  int CurrentExport() const { return fCurrentExport; }
  // The font files the last entry point wrote, in the order written
  // (temporary files not among them; skipped existing files neither).
  const std::vector<std::string>& WrittenFiles() const { return fWrittenFiles; }

  TFontTable* Table(const char* aTag) const;
  TTableCFF* FontTableCFF() const;
  TTableCmap* FontTableCmap() const;
  TTableCOLR* FontTableCOLR() const;
  TTableCPAL* FontTableCPAL() const;
  TTableHinting* FontTableCvt() const;
  TTableHinting* FontTableFpgm() const;
  TTableHinting* FontTablePrep() const;
  TTableFvar* FontTableFvar() const;
  TTableAvar* FontTableAvar() const;
  TTableGvar* FontTableGvar() const;
  TTableMVAR* FontTableMVAR() const;
  TTableSTAT* FontTableSTAT() const;
  TTableGDEF* FontTableGDEF() const;
  TTableGPOS* FontTableGPOS() const;
  TTableGSUB* FontTableGSUB() const;
  TTableGasp* FontTableGasp() const;
  TTableGlyf* FontTableGlyf() const;
  TTableHead* FontTableHead() const;
  TTableHhea* FontTableHhea() const;
  TTableHmtx* FontTableHmtx() const;
  TTableLoca* FontTableLoca() const;
  TTableMaxp* FontTableMaxp() const;
  TTableMeta* FontTableMeta() const;
  TTableName* FontTableName() const;
  TTableOS_2* FontTableOS_2() const;
  TTablePost* FontTablePost() const;
  TTableSVG* FontTableSVG() const;
  TTableVhea* FontTableVhea() const;
  TTableVmtx* FontTableVmtx() const;

  // aSender the exporter, the overall percentage, aForced false only for
  // the per-glyph overlap-removal reports.
  TOnExtendedProgress OnProgress;
  // Whether a file is registered as an installed font (efaRenameExisting
  // refuses to rename one); by default the fonts fontconfig's folders hold.
  std::function<bool(const std::string& aFileName)> IsInstalledFont;
  // Runs the hinter from aInput to aOutput and gives its exit code (0 for
  // success) and message; polls aAborted and stops the hinter when it turns
  // true. Unset: RunAutoHint.
  using THintingRun = std::function<uint32_t(const std::string& aInput, const std::string& aOutput,
                                             const std::string& aParameters, const std::function<bool()>& aAborted,
                                             const std::function<void(int aPercent)>& aProgress,
                                             std::string& aMessage)>;
  THintingRun HintingRun;
  // The hinting run with ttfautohint (TTTFAutoHintRunner), waiting for it in
  // steps of 10 ms.
  static uint32_t RunAutoHint(const std::string& aInput, const std::string& aOutput, const std::string& aParameters,
                              const std::function<bool()>& aAborted, const std::function<void(int aPercent)>& aProgress,
                              std::string& aMessage);

  // The glyf data of glyphs whose records are aLengths bytes long as the
  // glyph pass lays it out: the loca offsets (one more than glyphs), odd
  // lengths padded to even only while the padded total stays below 0x20000.
  static std::vector<uint32_t> GlyfOffsets(const std::vector<uint32_t>& aLengths);

private:
  // --- entry points and files (opentypeexporter.cpp)
  void NormaliseOptions(bool aSingleFile);
  std::string AutomaticFileName(const std::string& aFolder, const TVarInstance* aInstance) const;
  // The existing-file policy: false when nothing is to be written.
  void WriteOutputFile(const std::string& aFileName);
  void WriteFontFile(const std::string& aFileName);
  bool RunHinting(const std::string& aInput, const std::string& aOutput);
  // "--symbol" unless the font is no symbol font and its glyph for U+006F
  // has an ink height between 0.3 and 0.8 em.
  std::string HintingParameters() const;
  // The web destination: WOFF and/or WOFF2 beside each other.
  void WriteWebFonts(const std::string& aFileName);
  void WriteFontToStream(TStream& aStream);
  void WriteTable(int aItem);
  void Progress(const std::string& aActivity, int aStep, bool aForced = true);
  void Progress(int aStep) { Progress(std::string(), aStep); }
  void CheckAbort() const;

  // --- preparation (exportpreparation.cpp)
  void BuildVariableFontList();
  void PrepareWorkingCopy();
  void ForceNotdef();
  void PrepareVariableFont(int aIndex);
  void PrepareWholeVariableFont();
  void PrepareMaster(const TFontMaster& aMaster);
  void PrepareInstance(const TVarInstance& aInstance);
  void PrepareSourceLayer();
  void PrepareModel();
  void RemoveExcludedGlyphs();
  // Decomposes, in every master, the glyphs that use one of aMarked as a
  // component (directly or through other components), but for those of
  // aTaken; aDecomposed flags, per glyph, each of them, of aTaken too.
  void DecomposeUsersOf(const std::vector<int>& aMarked, const std::vector<int>& aTaken,
                        std::vector<uint8_t>& aDecomposed);
  bool IncludedGlyph(int aIndex) const;
  // Fails the export, naming the glyph, when a layer would decompose into
  // more points than an outline can hold.
  void CheckDecomposedSizes();
  void PrepareForSave();
  void SetStyleBits();
  void GlyphPass();
  void CmapPass();
  void MetricsPass();

  // --- tables (exporttables.cpp)
  void TablePass();
  void NamePass();
  void LayoutPass();
  void VariationPass();
  void SignaturePass();
  void ApplyColorFormat();
  void CopyUnknownTables();
  // Whether the working copy's glyphs no longer stand where the source's do.
  bool GlyphsRenumbered() const;

  template <class T>
  T* TableAs(const char* aTag) const {
    return dynamic_cast<T*>(Table(aTag));
  }
  template <class T>
  T& ForceTable(const char* aTag);

  TFontContainer& fFontContainerOrg;
  // The font the model of the current file is prepared in: fWorkingCopy, or
  // fFontContainerOrg itself when it was given up and one file is written.
  TFontContainer* fFontContainer = nullptr;
  std::unique_ptr<TFontContainer> fWorkingCopy;
  TExportSource fSource;
  // The source's glyph count when the working font was prepared.
  int fSourceGlyphCount = 0;
  std::unique_ptr<TVFVariableFonts> fVariableFonts;
  TCalculatedProperties fCalculatedProperties;
  TAbstractTTFExportOptions& fOptions;
  std::unique_ptr<TBaseLayerInstance> fLayerInstanceSrc;
  TFontMaster* fMasterDst = nullptr;
  std::atomic<bool> fAborted{false};
  uint32_t fHintExitCode = 0;
  std::string fHintMessage;
  uint32_t fVersion = 0x00010000;
  std::unique_ptr<TFontTables> fFontTables;
  std::string fLastActivity;
  std::unique_ptr<TOpenTypeFeatureTagRecList> fFeatureTags;
  TStream* fStream = nullptr;
  int64_t fStreamStartPos = 0;
  int64_t fNextTableOffset = 0;
  int64_t fChecksumAdjust = 0;
  int64_t fTotalChecksum = 0;
  int fNumberOfExports = 1;
  std::vector<std::string> fWrittenFiles;
  int fCurrentExport = 0;
  std::unique_ptr<TVarInstances> fVarInstances;
  // The glyf records of the glyph pass, in glyph order.
  std::vector<std::vector<uint8_t>> fGlyfRecords;
};

}  // namespace vf
