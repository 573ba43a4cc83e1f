// The program's maker of the interchange formats: the formats this build
// provides, the rest left to the built-in maker (EInterchangeNotAvailable).
// Start-up puts it in use (UseProgramInterchangeFormats).
#pragma once

#include <memory>

#include "interchange/interchangeformats.h"

namespace vf {

class TProgramInterchangeFormats : public TInterchangeFormats {
public:
  // The UFO importer of the font (aFolder-less: for one .glif file).
  std::unique_ptr<TUFOImporter> NewUFOImporter(TFontContainer& aFontContainer) override;
  std::unique_ptr<TUFOImporterThread> NewUFOImporterThread(TFontContainer& aFontContainer,
                                                           const std::string& aFolder) override;
  std::unique_ptr<TDesignSpaceImporterThread> NewDesignSpaceImporterThread(TFontContainer& aFontContainer,
                                                                           const std::string& aFileName) override;
  std::unique_ptr<TGlyphsCompilerThread> NewGlyphsCompilerThread(TFontContainer& aFontContainer) override;
  std::unique_ptr<TUFOExportThread> NewUFOExportThread(TFontContainer& aFontContainer, const std::string& aFolder,
                                                       const TMemIniFile* aExportSettings,
                                                       TFontMaster* aDefaultMaster) override;
  std::unique_ptr<TGlyphsExportThread> NewGlyphsExportThread(TFontContainer& aFontContainer, const std::string& aFileName,
                                                             const TMemIniFile* aExportSettings) override;
  // aFolder: the designspace file; the master UFOs go beside it.
  std::unique_ptr<TDesignspaceExportThread> NewDesignspaceExportThread(TFontContainer& aFontContainer,
                                                                       const std::string& aFolder,
                                                                       const TMemIniFile* aExportSettings) override;
  // The PDF and EPS readers and the drawing interpreter.
  std::unique_ptr<TPSDocument> NewPSDocument() override;
  std::unique_ptr<TEPSDocument> NewEPSDocument() override;
  void ContentStreamToContours(TMemoryStream& aContentStream, TOutlineContours& aContours,
                               const TDoubleRect& aBoundingBox, bool aRelativeCurves) override;
  std::unique_ptr<TSVGConverter> NewSVGConverter() override;
  std::unique_ptr<TBitmapToContours> NewBitmapToContours(TBitmap aBitmap, const TBitmapTraceOptions& aOptions) override;
};

// Puts a TProgramInterchangeFormats in use (see SetInterchangeFormats).
void UseProgramInterchangeFormats();

}  // namespace vf
