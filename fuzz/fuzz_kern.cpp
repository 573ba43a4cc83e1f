// Whole kern tables: read, written and read back, then turned into a GPOS pair
// lookup of a small font's feature set.
#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "sfnt/kernconversion.h"
#include "sfnt/kerntable.h"

VF_FUZZ_TARGET(kern)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TTableKern kern;
    kern.LoadFromStream(s);
    vf::TMemoryStream written;
    kern.SaveToStream(written);
    written.SetPosition(0);
    vf::TTableKern back;
    back.LoadFromStream(written);
    if (back.Count() != kern.Count()) __builtin_trap();
    if (kern.Count() > 4096) return;
    vf::TFontContainer font;
    font.BeginUpdate();
    for (int i = 0; i < 64; ++i) font.AddGlyph();
    font.EndUpdate(false);
    vf::TKerningConverter().KernToGPOS(font.GetFeatureSet(), kern);
  });
}
