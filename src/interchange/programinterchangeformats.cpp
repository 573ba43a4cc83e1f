/*
 * Connects the maker interface to the readers, writers and tracer that do the work. Workers are
 * created through TThreadEx::New, while plain readers come from make_unique and do their work on
 * the thread that calls them. Each object is returned as its abstract base, so callers depend only
 * on the interface. None of this takes effect until UseProgramInterchangeFormats has installed the
 * maker.
 */
#include "interchange/programinterchangeformats.h"

#include "interchange/glyphscompiler.h"
#include "interchange/bitmaptocontours.h"
#include "interchange/contentstream.h"
#include "interchange/epsdocument.h"
#include "interchange/glyphsexportthread.h"
#include "interchange/psdocument.h"
#include "interchange/ufo/designspaceimporterthread.h"
#include "interchange/svgconverter.h"
#include "interchange/ufo/designspaceexportthread.h"
#include "interchange/ufo/ufoexportthread.h"
#include "interchange/ufo/ufoimporter.h"
#include "interchange/ufo/ufoimporterthread.h"

namespace vf {

// No path is known at this point: the caller names the GLIF or lib.plist file later, in the call
// that reads it.
std::unique_ptr<TUFOImporter> TProgramInterchangeFormats::NewUFOImporter(TFontContainer& aFontContainer) {
  return std::make_unique<TUFOReader>(aFontContainer, std::string());
}

std::unique_ptr<TUFOImporterThread> TProgramInterchangeFormats::NewUFOImporterThread(TFontContainer& aFontContainer,
                                                                                   const std::string& aFolder) {
  // The derived worker is handed over as a pointer to its base, whose virtual destructor lets the
  // caller delete it without knowing the real type.
  return TThreadEx::New<TUFOReaderThread>(aFontContainer, aFolder);
}

std::unique_ptr<TDesignSpaceImporterThread> TProgramInterchangeFormats::NewDesignSpaceImporterThread(
    TFontContainer& aFontContainer, const std::string& aFileName) {
  return TThreadEx::New<TDesignSpaceReaderThread>(aFontContainer, aFileName);
}

// Only the container is passed here. The source, the package flag and the message handler are
// public fields that the caller fills in before it starts the job.
std::unique_ptr<TGlyphsCompilerThread> TProgramInterchangeFormats::NewGlyphsCompilerThread(
    TFontContainer& aFontContainer) {
  return TThreadEx::New<TGlyphsReaderThread>(aFontContainer);
}

std::unique_ptr<TUFOExportThread> TProgramInterchangeFormats::NewUFOExportThread(TFontContainer& aFontContainer,
                                                                               const std::string& aFolder,
                                                                               const TMemIniFile* aExportSettings,
                                                                               TFontMaster* aDefaultMaster) {
  // The settings and the master are passed on as bare pointers, and ownership stays with the
  // caller.
  return TThreadEx::New<TUFOWriterThread>(aFontContainer, aFolder, aExportSettings, aDefaultMaster);
}

std::unique_ptr<TGlyphsExportThread> TProgramInterchangeFormats::NewGlyphsExportThread(
    TFontContainer& aFontContainer, const std::string& aFileName, const TMemIniFile* aExportSettings) {
  return TThreadEx::New<TGlyphsWriterThread>(aFontContainer, aFileName, aExportSettings);
}

std::unique_ptr<TDesignspaceExportThread> TProgramInterchangeFormats::NewDesignspaceExportThread(
    TFontContainer& aFontContainer, const std::string& aFolder, const TMemIniFile* aExportSettings) {
  return TThreadEx::New<TDesignspaceWriterThread>(aFontContainer, aFolder, aExportSettings);
}

std::unique_ptr<TPSDocument> TProgramInterchangeFormats::NewPSDocument() {
  return std::make_unique<TPSDocumentReader>();
}

std::unique_ptr<TEPSDocument> TProgramInterchangeFormats::NewEPSDocument() {
  return std::make_unique<TEPSDocumentReader>();
}

void TProgramInterchangeFormats::ContentStreamToContours(TMemoryStream& aContentStream, TOutlineContours& aContours,
                                                         const TDoubleRect&, bool aRelativeCurves) {
  // The vf:: prefix is needed: inside this method the bare name finds the member function, which
  // hides the free function and takes four arguments, so the call would not compile.
  vf::ContentStreamToContours(aContentStream, aContours, aRelativeCurves);
}

std::unique_ptr<TSVGConverter> TProgramInterchangeFormats::NewSVGConverter() {
  return std::make_unique<TSVGDocumentConverter>();
}

std::unique_ptr<TBitmapToContours> TProgramInterchangeFormats::NewBitmapToContours(TBitmap aBitmap,
                                                                                   const TBitmapTraceOptions& aOptions) {
  // The bitmap arrived by value, so moving it on hands the tracer its own image without a second
  // copy.
  return TThreadEx::New<TBitmapTracer>(std::move(aBitmap), aOptions);
}

// The maker being replaced is returned and dropped at once, so a reference taken earlier from
// InterchangeFormats() dangles afterwards. Call this before any format is requested; a later call
// simply installs a fresh maker of the same kind.
void UseProgramInterchangeFormats() { SetInterchangeFormats(std::make_unique<TProgramInterchangeFormats>()); }

}  // namespace vf
