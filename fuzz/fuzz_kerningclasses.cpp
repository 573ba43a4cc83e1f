// Kerning class files, read against a small font in the strict or the
// lenient mode (the first byte), then written and read back.
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fuzzinput.h"
#include "layout/kerningclasses.h"

VF_FUZZ_TARGET(kerningclasses)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const bool strict = in.Byte() & 1;
  vf::TReadOnlyMemoryStream s = in.Rest();
  static vf::TFontContainer* font = [] {
    auto* f = new vf::TFontContainer();
    f->BeginUpdate();
    for (const char* name : {"A", "B", "C", "O", "comma", "eacute"}) f->AddGlyph()->SetName(name);
    f->EndUpdate(false);
    return f;
  }();
  return vf::fuzz::Read([&] {
    vf::TFontKerningClasses classes(&font->LayoutFont());
    classes.fStrict = strict;
    classes.LoadFromStream(s);
    vf::TMemoryStream written;
    classes.SaveToStream(written);
    written.SetPosition(0);
    vf::TFontKerningClasses back(&font->LayoutFont());
    back.LoadFromStream(written);
  });
}
