// What the font controller needs of the interchange formats: the workers that
// import and export UFO, designspace and Glyphs sources, the readers of vector
// outlines (SVG, EPS and PostScript, PDF and Illustrator), the GLIF and
// lib.plist reader, and the raster tracer with its image loader and dialog.
//
// The controller never constructs these itself: it asks the process-wide
// maker InterchangeFormats() for each object. A maker method raises
// EInterchangeNotAvailable ("UFO import is not available.") for a format this
// build does not provide, which the controller turns into an error status;
// the formats register their own maker with SetInterchangeFormats, and tests
// install one that makes fakes. Workers come paused (TThreadEx::New) and run
// under the modal progress dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "foundation/progressthread.h"
#include "geometry/outlinecontours.h"
#include "platform/drawing.h"

namespace vf {

class TFontContainer;
class TFontMaster;
class TGlyphContainer;
class TMemIniFile;
class TMemoryStream;
class TOutlineElements;

// A format that this build does not provide.
class EInterchangeNotAvailable : public Exception { using Exception::Exception; };

// "%s is not available." with aWhat ("UFO import").
std::string NotAvailableText(const std::string& aWhat);

// --- compiler messages of the source importers

enum class TCompilerMessageKind : uint8_t { cmkHint, cmkWarning, cmkError };

// "[Hint]", "[Warning]" or "[Error]".
std::string CompilerMessageKindTag(TCompilerMessageKind aKind);
// "%s (%u: %u): %s" (kind tag, line, column, text), or "%s : %s" (kind tag,
// text) for a message without a position (line 0).
std::string CompilerMessageText(TCompilerMessageKind aKind, const std::string& aText, uint32_t aLine,
                                uint32_t aColumn);

using TCompilerMessageEvent =
    std::function<void(TCompilerMessageKind aKind, const std::string& aText, uint32_t aLine, uint32_t aColumn)>;

// --- source import and export workers (the formats derive from these; each
// ends its worker before its fields go)

// Imports a UFO folder into the (empty) container.
class TUFOImporterThread : public TProgressThreadEx {
public:
  TUFOImporterThread(TFontContainer& aFontContainer, std::string aFolder);
  ~TUFOImporterThread() override { TerminateAndWait(); }
  TFontContainer& fFontContainer;
  const std::string fFolder;
  bool fFontWasCFF = false;  // the UFO held cubic (CFF-style) outlines
  // What the import left out or could not use, for the controller to show
  // after a successful import; read it once the job has ended.
  std::vector<std::string> fWarnings;
};

// Imports a designspace file and its sources into the (empty) container.
class TDesignSpaceImporterThread : public TProgressThreadEx {
public:
  TDesignSpaceImporterThread(TFontContainer& aFontContainer, std::string aFileName);
  ~TDesignSpaceImporterThread() override { TerminateAndWait(); }
  TFontContainer& fFontContainer;
  const std::string fFileName;
  // What the import (and its sources' imports) left out, for the controller
  // to show after a successful import; read it once the job has ended.
  std::vector<std::string> fWarnings;
};

// Reads a Glyphs file, or a Glyphs package folder, into the (empty) container;
// reports its messages through OnMessage (on the main thread).
class TGlyphsCompilerThread : public TProgressThreadEx {
public:
  explicit TGlyphsCompilerThread(TFontContainer& aFontContainer);
  ~TGlyphsCompilerThread() override { TerminateAndWait(); }
  TFontContainer& fFontContainer;
  std::string fSource;
  bool fAsPackage = false;
  TCompilerMessageEvent OnMessage;
};

// The export workers: the container, the target and the project's export
// settings (none: the defaults); the UFO worker writes aDefaultMaster.
class TUFOExportThread : public TProgressThreadEx {
public:
  TUFOExportThread(TFontContainer& aFontContainer, std::string aFolder, const TMemIniFile* aExportSettings,
                   TFontMaster* aDefaultMaster);
  ~TUFOExportThread() override { TerminateAndWait(); }
  TFontContainer& fFontContainer;
  const std::string fFolder;
  const TMemIniFile* fExportSettings;
  TFontMaster* fDefaultMaster;
};

class TDesignspaceExportThread : public TProgressThreadEx {
public:
  TDesignspaceExportThread(TFontContainer& aFontContainer, std::string aFolder, const TMemIniFile* aExportSettings);
  ~TDesignspaceExportThread() override { TerminateAndWait(); }
  TFontContainer& fFontContainer;
  const std::string fFolder;
  const TMemIniFile* fExportSettings;
};

class TGlyphsExportThread : public TProgressThreadEx {
public:
  TGlyphsExportThread(TFontContainer& aFontContainer, std::string aFileName, const TMemIniFile* aExportSettings);
  ~TGlyphsExportThread() override { TerminateAndWait(); }
  TFontContainer& fFontContainer;
  const std::string fFileName;
  const TMemIniFile* fExportSettings;
};

// --- outline readers

// An SVG document's paths as contours.
class TSVGConverter {
public:
  virtual ~TSVGConverter() = default;
  virtual void LoadFromFile(const std::string& aFileName) = 0;
  virtual void LoadFromStream(TMemoryStream& aStream) = 0;
  TOutlineContours fContours;
};

// An EPS or PostScript document: its bounding box and its content stream.
class TEPSDocument {
public:
  virtual ~TEPSDocument() = default;
  virtual void LoadFromFile(const std::string& aFileName) = 0;
  virtual void LoadFromStream(TMemoryStream& aStream) = 0;
  virtual TMemoryStream& ContentsStream() = 0;
  bool TheBoundingBoxValid = false;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool ProcessRelativeCurve = false;
};

// A PDF or Illustrator document: the first page's content and the embedded
// Illustrator data.
class TPSDocument {
public:
  virtual ~TPSDocument() = default;
  virtual void LoadFromFile(const std::string& aFileName) = 0;
  // PDF data from the clipboard; aStream must outlive the reading.
  virtual void LoadFromStream(TMemoryStream& aStream);
  virtual TMemoryStream& ContentsStream() = 0;
  virtual TMemoryStream& IllustratorStream() = 0;
  bool TheBoundingBoxValid = false;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The UFO reader's single-file services for a font.
class TUFOImporter {
public:
  virtual ~TUFOImporter() = default;
  // One GLIF file as the outline of glyph aGlyphIndex, into aElements.
  virtual void ProcessSingleGlyph(TOutlineElements& aElements, int32_t aGlyphIndex, const std::string& aFileName) = 0;
  // Reorders the font's glyphs by the glyph order of a lib.plist.
  virtual void ReorderGlyphsFromFile(const std::string& aFileName) = 0;
};

// --- raster tracing

struct TBitmapTraceOptions {
  double fResize = 1.0;
  int32_t fErode = 0;  // > 0 grows the ink, < 0 grows the paper
  int32_t fThreshold = 192;
  int32_t fSmoothFilter = 1;
  bool fPixelTrace = false;
  bool fInvertBitmap = false;
  double fMultiplier = 4.0;
  TIntPoint fGlyphPosition{0, 0};
  int32_t fBitmapPositionOrigin = 6;  // 0..8: left top .. right bottom
  int32_t fBitmapPositionType = 0;
  // Traced polygons with more points are dropped (trace mode).
  int32_t fMaximumPointsInCountour = 100000;
};

// What the user chose in the image-tracing dialog ("Import Raster Image"),
// for the caller to turn into trace options, and the image it showed.
struct TImageTracingChoices {
  double fUsedZoomFactor = 1.0;
  int32_t fErodeKind = 0;  // 0 "No filter", 1 "Dilate", 2 "Erode"
  double fErodeAmount = 0;
  int32_t fThreshold = 192;
  int32_t fSmoothFilterIndex = 1;
  int32_t fImportModeIndex = 0;
  bool fNegative = false;
  double fMultiplier = 4.0;
  double fPositionX = 0;
  double fPositionY = 0;
  int32_t fOriginIndex = 6;  // the checked origin button, left top .. right bottom
  int32_t fBoundingIndex = 0;
  TBitmap fBitmap;
};

// Traces a copy of the bitmap into fContours. Init (on the main thread,
// before the job) prepares the scaled image; the job traces it.
class TBitmapToContours : public TProgressThreadEx {
public:
  TBitmapToContours(TBitmap aBitmap, const TBitmapTraceOptions& aOptions);
  ~TBitmapToContours() override { TerminateAndWait(); }
  // The black-and-white image that tracing uses (ink black, paper white) at
  // the scaled size, empty when the image scales to nothing; the tracer
  // keeps it. Works without a run, as often as asked.
  virtual const TBitmap& PreviewContours() = 0;
  // Init and the job on the calling thread; a failure raises.
  virtual void ExecuteWithoutMultiThreadingEx() = 0;
  TBitmap FConversionBitmapOrg;
  TBitmapTraceOptions fOptions;
  TOutlineContours fContours;
  // The box of the traced contours scaled by the multiplier, in pixels with
  // y downward, once the job has placed them.
  TDoubleRect CountoursBoundingRectangle;
};

// --- glyph-property tables

enum class TExportScope : uint8_t { esSelection, esEntireFont, esMarkedForExportDesktop, esMarkedForExportWeb };
enum class TExportFormat : uint8_t { efFlatList, efCondensedRanges };
enum class TExportOrdering : uint8_t { eoByCodePoint, eoByGlyphOrder };
enum class TExportFileFormat : uint8_t { ffClipboard, ffFile };
enum class TExportFieldEnclosure : uint8_t { feNone, feDoubleQuote, feSingleQuote };
// The columns as bits, in the order of the export dialog's list.
using TGlyphColumns = uint32_t;

struct TExportOptions {
  TExportScope Scope = TExportScope::esEntireFont;
  TExportFormat FormatKind = TExportFormat::efFlatList;
  TExportOrdering Ordering = TExportOrdering::eoByCodePoint;
  TExportFileFormat FileFormat = TExportFileFormat::ffClipboard;
  TGlyphColumns Columns = 0;
  bool ExcludePUA = false;
  bool ExcludeUnencoded = true;
  bool IncludeColumnNames = true;
  char32_t Delimiter = U'\t';
  TExportFieldEnclosure Enclosure = TExportFieldEnclosure::feNone;
  std::string OutputPath;  // only for ffFile
};

// A text for a code point: its Unicode block's name, its script's name.
using TBlockNameFunc = std::function<std::string(char32_t aCodePoint)>;
using TScriptNameFunc = std::function<std::string(char32_t aCodePoint)>;

// Builds the table from the glyphs it is given, then writes it to the
// clipboard or the file of the options.
class TGlyphPropertiesExporter {
public:
  virtual ~TGlyphPropertiesExporter() = default;
  virtual void ConsiderGlyph(TGlyphContainer& aGlyph) = 0;
  virtual void Finish() = 0;
};

// --- the maker

class TInterchangeFormats {
public:
  virtual ~TInterchangeFormats() = default;

  virtual std::unique_ptr<TUFOImporterThread> NewUFOImporterThread(TFontContainer& aFontContainer,
                                                                   const std::string& aFolder);
  virtual std::unique_ptr<TDesignSpaceImporterThread> NewDesignSpaceImporterThread(TFontContainer& aFontContainer,
                                                                                   const std::string& aFileName);
  virtual std::unique_ptr<TGlyphsCompilerThread> NewGlyphsCompilerThread(TFontContainer& aFontContainer);
  virtual std::unique_ptr<TUFOExportThread> NewUFOExportThread(TFontContainer& aFontContainer,
                                                               const std::string& aFolder,
                                                               const TMemIniFile* aExportSettings,
                                                               TFontMaster* aDefaultMaster);
  virtual std::unique_ptr<TDesignspaceExportThread> NewDesignspaceExportThread(TFontContainer& aFontContainer,
                                                                               const std::string& aFolder,
                                                                               const TMemIniFile* aExportSettings);
  virtual std::unique_ptr<TGlyphsExportThread> NewGlyphsExportThread(TFontContainer& aFontContainer,
                                                                     const std::string& aFileName,
                                                                     const TMemIniFile* aExportSettings);
  virtual std::unique_ptr<TSVGConverter> NewSVGConverter();
  virtual std::unique_ptr<TEPSDocument> NewEPSDocument();
  virtual std::unique_ptr<TPSDocument> NewPSDocument();
  // aFontContainer may be the font the GLIF or lib.plist belongs to.
  virtual std::unique_ptr<TUFOImporter> NewUFOImporter(TFontContainer& aFontContainer);
  // Interprets the path operators of a PostScript or PDF content stream into
  // aContours, within aBoundingBox (left, top, right, bottom).
  virtual void ContentStreamToContours(TMemoryStream& aContentStream, TOutlineContours& aContours,
                                       const TDoubleRect& aBoundingBox, bool aRelativeCurves);
  virtual std::unique_ptr<TBitmapToContours> NewBitmapToContours(TBitmap aBitmap,
                                                                 const TBitmapTraceOptions& aOptions);
  // An image file into aBitmap.
  virtual void LoadImageFileToBitmap(TBitmap& aBitmap, const std::string& aFileName);
  virtual std::unique_ptr<TGlyphPropertiesExporter> NewGlyphPropertiesExporter(const TExportOptions& aOptions,
                                                                               TBlockNameFunc aBlockOf,
                                                                               TScriptNameFunc aScriptOf);
  // Shows the image-tracing dialog for the image file, modally; true when the
  // user chose OK, with the choices in aChoices.
  virtual bool ExecuteImageTracingDialog(const std::string& aFileName, TImageTracingChoices& aChoices);
};

// The maker in use (the built-in one, whose every method raises
// EInterchangeNotAvailable, until another is set).
TInterchangeFormats& InterchangeFormats();
// Puts aFormats in use (nullptr: the built-in maker again) and returns the
// one it replaces. On the main thread, while no worker of the old maker runs.
std::unique_ptr<TInterchangeFormats> SetInterchangeFormats(std::unique_ptr<TInterchangeFormats> aFormats);

}  // namespace vf
