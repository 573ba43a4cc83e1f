// The contour data of the clipboard (what a copy of contours in the glyph
// window puts there, or what a damaged clipboard holds), pasted into the
// selected glyph of a small font; undo must take the paste back.
#include <memory>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "fuzzinput.h"
#include "project/fontactions.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"

VF_FUZZ_TARGET(contourstream)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  static const bool registered = [] {
    RegisterFontActionClasses();
    return true;
  }();
  (void)registered;
  TMemoryStream stream;
  if (aSize > 0) stream.WriteBuffer(aData, aSize);
  auto manager = std::make_unique<TTrueTypeFontManager>();
  manager->FontContainer().Init(false, 8);
  manager->SelectedGlyphList().SetSelected(1, true);
  return fuzz::Read([&] {
    if (manager->LoadSelectedContoursFromStream(stream, TSelectionTarget::stFontGlyphs)) manager->PerformUndo();
  });
}
