// A whole UFO folder through the folder import, as the import worker runs it:
// the bytes are split into the folder's files, each a big-endian word n and
// then the file's bytes (none when n is 0, the file then absent; else n - 1
// bytes, cut short where the input ends), in the order of kUfoFiles. The
// default layer is glyphs/ with two GLIF files, a.glif and b.glif, so that a
// contents.plist naming them can reach components, anchors and kerning
// between two glyphs. The import runs on the calling thread, as the
// worker's job does. The font is then dropped, as after a failed import.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "interchange/ufo/ufoimporter.h"
#include "mainthread.h"

namespace {

constexpr std::array<const char*, 10> kUfoFiles = {
    "metainfo.plist", "layercontents.plist", "glyphs/contents.plist", "glyphs/a.glif", "glyphs/b.glif",
    "fontinfo.plist", "groups.plist",        "kerning.plist",         "lib.plist",     "features.fea"};

}  // namespace

VF_FUZZ_TARGET(ufoimport)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  fuzz::UseAsMainThread();
  static const fuzz::TScratchFolder scratch("ufoimport", "glyphs", ".ufo");
  scratch.WriteParts(aData, aSize, kUfoFiles);
  TFontContainer font;
  return fuzz::Read([&] { TUFOReader(font, scratch.fPath).Import(false, false); });
}
