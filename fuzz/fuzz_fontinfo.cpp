// A fontinfo.plist through the UFO font info import: the bytes are the file
// of a UFO folder, read into a new font and completed; the font is then
// dropped, as after a failed import.
#include <fstream>
#include <string>

#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "interchange/ufo/ufoimporter.h"

VF_FUZZ_TARGET(fontinfo)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  static const fuzz::TScratchFolder scratch("fontinfo", "", ".ufo");
  const std::string& ufo = scratch.fPath;
  std::ofstream(ufo + "/fontinfo.plist", std::ios::binary | std::ios::trunc)
      << std::string_view(reinterpret_cast<const char*>(aData), aSize);
  TFontContainer font;
  return fuzz::Read([&] {
    TUFOReader reader(font, ufo);
    font.BeginUpdate();
    try {
      reader.ReadFontInfo();
      reader.CompleteFontInfo();
    } catch (...) {
      font.EndUpdate();
      throw;
    }
    font.EndUpdate();
  });
}
