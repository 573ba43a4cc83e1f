#include "interchange/programinterchangeformats.h"

#include "interchange/ufo/ufoimporter.h"

namespace vf {

std::unique_ptr<TUFOImporter> TProgramInterchangeFormats::NewUFOImporter(TFontContainer& aFontContainer) {
  return std::make_unique<TUFOReader>(aFontContainer, std::string());
}

void UseProgramInterchangeFormats() { SetInterchangeFormats(std::make_unique<TProgramInterchangeFormats>()); }

}  // namespace vf
