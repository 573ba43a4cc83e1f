// The glyph clipboard's data as another program (or a damaged clipboard)
// may leave it: the pre-check refuses it or lets the paste read it into a
// small font, which may then refuse it only with one of the program's own
// errors. Undo must take a paste back without raising.
#include <memory>

#include "font/fontcontainer.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "project/fontactions.h"
#include "project/pasteactions.h"
#include "project/selectedglyphlist.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "fuzzinput.h"

VF_FUZZ_TARGET(glyphstream)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  TMemoryStream stream;
  if (aSize > 0) stream.WriteBuffer(aData, aSize);
  if (!GlyphStreamLooksValid(stream)) return 0;
  static const bool registered = [] {
    RegisterFontActionClasses();
    return true;
  }();
  (void)registered;
  auto manager = std::make_unique<TTrueTypeFontManager>();
  manager->FontContainer().Init(false, 8);
  manager->SelectedGlyphList().SetSelected(1, true);
  TPasteSpecialChoice choice;
  choice.Destination = aSize % 2 ? TPasteDestination::pdNewGlyphs : TPasteDestination::pdSelection;
  choice.GlyphProperties = {TGlyphPropertyFlag::gpActiveLayer, TGlyphPropertyFlag::gpfName,
                            TGlyphPropertyFlag::gpType,        TGlyphPropertyFlag::gpOutline,
                            TGlyphPropertyFlag::gpMetrics,     TGlyphPropertyFlag::gpAnchors};
  choice.MetricsProperties = {TMetricsPropertyFlag::mpLSB, TMetricsPropertyFlag::mpAW};
  try {
    if (manager->ActionFontGlyphsFromStream("Paste", stream, false, 0.5, choice)) manager->PerformUndo();
  } catch (const Exception&) {
  }
  return 0;
}
