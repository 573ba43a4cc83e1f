// Unicode variation sequences over a font of cGlyphs glyphs named g0, g1...:
// the sequence dialog's text file (leading Byte even) and the project
// stream form (odd).
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "fuzzinput.h"

namespace {

constexpr int cGlyphs = 64;

vf::TFontContainer& Font() {
  static vf::TFontContainer* font = [] {
    auto* f = new vf::TFontContainer();
    f->BeginUpdate();
    for (int i = 0; i < cGlyphs; ++i) f->AddGlyph()->SetName("g" + std::to_string(i));
    f->EndUpdate(false);
    return f;
  }();
  return *font;
}

}  // namespace

VF_FUZZ_TARGET(univarsequences)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const bool stream = in.Byte() & 1;
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TUniVarSequences sequences(&Font());
    if (stream) {
      sequences.LoadFromStream(s, false);
    } else {
      std::string text(static_cast<size_t>(s.Size()), '\0');
      if (!text.empty()) s.ReadBuffer(text.data(), text.size());
      sequences.LoadFromText(text);
    }
    sequences.SaveToText();
  });
}
