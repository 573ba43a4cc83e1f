#include "interchange/programinterchangeformats.h"

#include "interchange/glyphscompiler.h"
#include "interchange/ufo/ufoimporter.h"
#include "interchange/ufo/ufoimporterthread.h"

namespace vf {

std::unique_ptr<TUFOImporter> TProgramInterchangeFormats::NewUFOImporter(TFontContainer& aFontContainer) {
  return std::make_unique<TUFOReader>(aFontContainer, std::string());
}

std::unique_ptr<TUFOImporterThread> TProgramInterchangeFormats::NewUFOImporterThread(TFontContainer& aFontContainer,
                                                                                   const std::string& aFolder) {
  return TThreadEx::New<TUFOReaderThread>(aFontContainer, aFolder);
}

std::unique_ptr<TGlyphsCompilerThread> TProgramInterchangeFormats::NewGlyphsCompilerThread(
    TFontContainer& aFontContainer) {
  return TThreadEx::New<TGlyphsReaderThread>(aFontContainer);
}

void UseProgramInterchangeFormats() { SetInterchangeFormats(std::make_unique<TProgramInterchangeFormats>()); }

}  // namespace vf
