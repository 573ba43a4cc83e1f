// The shell's maker of the interchange formats: the program's formats, and
// what needs the user interface or Qt's image plugins besides: the
// glyph-property table (which reaches the controller's clipboard), image
// files read into bitmaps and the image-tracing dialog. Start-up puts it in
// use in place of the program's maker.
#pragma once

#include <memory>
#include <string>

#include "interchange/programinterchangeformats.h"

namespace vf {

class TShellInterchangeFormats : public TProgramInterchangeFormats {
public:
  // The table; a clipboard export goes through the controller's clipboard.
  std::unique_ptr<TGlyphPropertiesExporter> NewGlyphPropertiesExporter(const TExportOptions& aOptions,
                                                                       TBlockNameFunc aBlockOf,
                                                                       TScriptNameFunc aScriptOf) override;
  // Through Qt's image plugins onto white; an image that cannot be read
  // raises FontException naming it.
  void LoadImageFileToBitmap(TBitmap& aBitmap, const std::string& aFileName) override;
  // "Import Raster Image" (convertbitmaptocontoursform.h) on the file.
  bool ExecuteImageTracingDialog(const std::string& aFileName, TImageTracingChoices& aChoices) override;
};

// Puts a TShellInterchangeFormats in use (see SetInterchangeFormats).
void UseShellInterchangeFormats();

}  // namespace vf
