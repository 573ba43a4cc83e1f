// Palette files as the font reads them (TFontContainer::LoadPalettesFromStream):
// the leading Byte picks the file version (even 1, the big-endian form with
// system colours; odd 2, the ARGB form).
#include "font/fontcontainer.h"
#include "font/palettes.h"
#include "fuzzinput.h"

VF_FUZZ_TARGET(palettes)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int version = (in.Byte() & 1) + 1;
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TFontContainer font;
    font.LoadPalettesFromStream(s, version);
    vf::TMemoryStream out;
    font.SavePalettesToStream(out);
  });
}
