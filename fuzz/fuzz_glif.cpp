// A GLIF file through the GLIF reader: the bytes are one glyph file of a
// small UFO layer whose other glyph is a plain square (so components can
// resolve), read into a new font with its outlines built and its anchors
// imported; the first byte, when odd, reads the bytes as a single .glif into
// an element list instead, as the outline import does. The font or list is
// then dropped, as after a failed import.
#include <fstream>
#include <string>

#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "interchange/ufo/ufoimporter.h"
#include "outline/outlineelements.h"

VF_FUZZ_TARGET(glif)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  fuzz::TFuzzInput in(aData, aSize);
  const uint8_t steer = in.Byte();
  const std::string_view bytes(reinterpret_cast<const char*>(aData) + (aSize ? 1 : 0), aSize ? aSize - 1 : 0);
  static const fuzz::TScratchFolder scratch("glif", "glyphs", ".ufo");
  static const std::string ufo = [] {
    const std::string& folder = scratch.fPath;
    std::ofstream(folder + "/glyphs/contents.plist")
        << "<plist><dict><key>a</key><string>a.glif</string><key>b</key><string>b.glif</string></dict></plist>";
    std::ofstream(folder + "/glyphs/b.glif")
        << "<glyph name=\"b\" format=\"2\"><advance width=\"500\"/><outline><contour>"
           "<point x=\"0\" y=\"0\" type=\"line\"/><point x=\"0\" y=\"9\" type=\"line\"/>"
           "<point x=\"9\" y=\"9\" type=\"line\"/></contour></outline></glyph>";
    return folder;
  }();
  const std::string file = ufo + "/glyphs/a.glif";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  TFontContainer font;
  if (steer & 1) {
    font.Init(false, 8);
    TOutlineElements elements(nullptr);
    return fuzz::Read([&] { TUFOReader(font, std::string()).ProcessSingleGlyph(elements, 1, file); });
  }
  return fuzz::Read([&] {
    TUFOReader reader(font, ufo);
    font.BeginUpdate();
    try {
      reader.ReadGlyphMapping("glyphs");
      reader.ImportGlyphs();
      reader.ProcessAnchors();
    } catch (...) {
      font.EndUpdate();
      throw;
    }
    font.EndUpdate();
  });
}
