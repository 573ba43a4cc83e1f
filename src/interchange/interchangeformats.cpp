/*
 * Holds the process-wide maker of import and export objects and the built-in maker that stands in
 * until another is set. A request goes through InterchangeFormats() to a virtual method of the
 * maker in use. The built-in versions all end in RaiseNotAvailable, so a derived maker that
 * overrides only some of them still answers the rest with a clear exception. The worker
 * constructors only store their arguments for the derived workers. The maker is shared state
 * without a lock, so it has to be exchanged while nobody is using it.
 */
#include "interchange/interchangeformats.h"

#include <utility>

#include "foundation/format.h"

namespace vf {

std::string NotAvailableText(const std::string& aWhat) { return Format("%s is not available.", {aWhat}); }

namespace {

// Marked noreturn so that the methods below with a return type can end in this call without a
// return statement.
[[noreturn]] void RaiseNotAvailable(const std::string& aWhat) { throw EInterchangeNotAvailable(NotAvailableText(aWhat)); }

// Returns the owning pointer itself, not the maker, so that SetInterchangeFormats can move the old
// one out and put a new one in. Being a local static, it is built on the first call and is
// therefore ready even for callers that run during static initialization.
std::unique_ptr<TInterchangeFormats>& MakerInUse() {
  static std::unique_ptr<TInterchangeFormats> maker = std::make_unique<TInterchangeFormats>();
  return maker;
}

}  // namespace

std::string CompilerMessageKindTag(TCompilerMessageKind aKind) {
  switch (aKind) {
    case TCompilerMessageKind::cmkHint: return "[Hint]";
    case TCompilerMessageKind::cmkWarning: return "[Warning]";
    // Errors leave the switch and share the last return, so a value outside the enum is also shown
    // as an error.
    case TCompilerMessageKind::cmkError: break;
  }
  return "[Error]";
}

std::string CompilerMessageText(TCompilerMessageKind aKind, const std::string& aText, uint32_t aLine,
                                uint32_t aColumn) {
  if (aLine == 0) return Format("%s : %s", {CompilerMessageKindTag(aKind), aText});
  return Format("%s (%u: %u): %s", {CompilerMessageKindTag(aKind), aLine, aColumn, aText});
}

// The container is held by reference and must outlive the worker; the folder is the worker's own
// string.
TUFOImporterThread::TUFOImporterThread(TFontContainer& aFontContainer, std::string aFolder)
    : TProgressThreadEx("TUFOImporterThread"), fFontContainer(aFontContainer), fFolder(std::move(aFolder)) {}

TDesignSpaceImporterThread::TDesignSpaceImporterThread(TFontContainer& aFontContainer, std::string aFileName)
    : TProgressThreadEx("TDesignSpaceImporterThread"), fFontContainer(aFontContainer), fFileName(std::move(aFileName)) {}

TGlyphsCompilerThread::TGlyphsCompilerThread(TFontContainer& aFontContainer)
    : TProgressThreadEx("TGlyphsCompilerThread"), fFontContainer(aFontContainer) {}

// The settings and the master are plain pointers that the worker does not own, so the caller keeps
// both alive until the job has ended.
TUFOExportThread::TUFOExportThread(TFontContainer& aFontContainer, std::string aFolder,
                                   const TMemIniFile* aExportSettings, TFontMaster* aDefaultMaster)
    : TProgressThreadEx("TUFOExportThread"),
      fFontContainer(aFontContainer),
      fFolder(std::move(aFolder)),
      fExportSettings(aExportSettings),
      fDefaultMaster(aDefaultMaster) {}

TDesignspaceExportThread::TDesignspaceExportThread(TFontContainer& aFontContainer, std::string aFolder,
                                                   const TMemIniFile* aExportSettings)
    : TProgressThreadEx("TDesignspaceExportThread"),
      fFontContainer(aFontContainer),
      fFolder(std::move(aFolder)),
      fExportSettings(aExportSettings) {}

TGlyphsExportThread::TGlyphsExportThread(TFontContainer& aFontContainer, std::string aFileName,
                                         const TMemIniFile* aExportSettings)
    : TProgressThreadEx("TGlyphsExportThread"),
      fFontContainer(aFontContainer),
      fFileName(std::move(aFileName)),
      fExportSettings(aExportSettings) {}

// The bitmap and the options are held by value, so the caller may change or free its own while the
// job runs.
TBitmapToContours::TBitmapToContours(TBitmap aBitmap, const TBitmapTraceOptions& aOptions)
    : TProgressThreadEx("TBitmapToContours"), FConversionBitmapOrg(std::move(aBitmap)), fOptions(aOptions) {}

// Raises before it touches the container, so a refused import leaves the font as it was.
std::unique_ptr<TUFOImporterThread> TInterchangeFormats::NewUFOImporterThread(TFontContainer&, const std::string&) {
  RaiseNotAvailable("UFO import");
}

std::unique_ptr<TDesignSpaceImporterThread> TInterchangeFormats::NewDesignSpaceImporterThread(TFontContainer&,
                                                                                              const std::string&) {
  RaiseNotAvailable("Designspace import");
}

std::unique_ptr<TGlyphsCompilerThread> TInterchangeFormats::NewGlyphsCompilerThread(TFontContainer&) {
  RaiseNotAvailable("Glyphs import");
}

std::unique_ptr<TUFOExportThread> TInterchangeFormats::NewUFOExportThread(TFontContainer&, const std::string&,
                                                                          const TMemIniFile*, TFontMaster*) {
  RaiseNotAvailable("UFO export");
}

std::unique_ptr<TDesignspaceExportThread> TInterchangeFormats::NewDesignspaceExportThread(TFontContainer&,
                                                                                          const std::string&,
                                                                                          const TMemIniFile*) {
  RaiseNotAvailable("Designspace export");
}

std::unique_ptr<TGlyphsExportThread> TInterchangeFormats::NewGlyphsExportThread(TFontContainer&, const std::string&,
                                                                                const TMemIniFile*) {
  RaiseNotAvailable("Glyphs export");
}

std::unique_ptr<TSVGConverter> TInterchangeFormats::NewSVGConverter() { RaiseNotAvailable("SVG import"); }

std::unique_ptr<TGlyphPropertiesExporter> TInterchangeFormats::NewGlyphPropertiesExporter(const TExportOptions&,
                                                                                          TBlockNameFunc,
                                                                                          TScriptNameFunc) {
  RaiseNotAvailable("Glyph property export");
}

std::unique_ptr<TEPSDocument> TInterchangeFormats::NewEPSDocument() { RaiseNotAvailable("EPS import"); }

std::unique_ptr<TPSDocument> TInterchangeFormats::NewPSDocument() { RaiseNotAvailable("PDF import"); }

// Not pure, unlike the file loader: a reader that handles only files need not override it, and
// clipboard data then fails with the same message as a missing reader.
void TPSDocument::LoadFromStream(TMemoryStream&) { RaiseNotAvailable("PDF import"); }

std::unique_ptr<TUFOImporter> TInterchangeFormats::NewUFOImporter(TFontContainer&) {
  RaiseNotAvailable("GLIF import");
}

void TInterchangeFormats::ContentStreamToContours(TMemoryStream&, TOutlineContours&, const TDoubleRect&, bool) {
  RaiseNotAvailable("PostScript import");
}

std::unique_ptr<TBitmapToContours> TInterchangeFormats::NewBitmapToContours(TBitmap, const TBitmapTraceOptions&) {
  RaiseNotAvailable("Image tracing");
}

void TInterchangeFormats::LoadImageFileToBitmap(TBitmap&, const std::string&) { RaiseNotAvailable("Image loading"); }

// Raises instead of returning false, because false tells the caller that the user cancelled.
bool TInterchangeFormats::ExecuteImageTracingDialog(const std::string&, TImageTracingChoices&) {
  RaiseNotAvailable("The image-tracing dialog");
}

// The reference lasts only as long as that maker does, so ask again for each request instead of
// storing it.
TInterchangeFormats& InterchangeFormats() { return *MakerInUse(); }

std::unique_ptr<TInterchangeFormats> SetInterchangeFormats(std::unique_ptr<TInterchangeFormats> aFormats) {
  // The old maker is moved out first and handed to the caller, who can pass it back later to
  // restore it, as a test does after using fakes.
  std::unique_ptr<TInterchangeFormats> previous = std::move(MakerInUse());
  // A null argument becomes a new built-in maker, so the slot is filled again and
  // InterchangeFormats() can dereference it without a check.
  MakerInUse() = aFormats ? std::move(aFormats) : std::make_unique<TInterchangeFormats>();
  return previous;
}

}  // namespace vf
