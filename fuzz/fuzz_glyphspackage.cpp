// A Glyphs package folder through the import as the worker runs it: the
// bytes are split into the package's files, each a big-endian word n and
// then the file's bytes (none when n is 0, the file then absent; else n - 1
// bytes, cut short where the input ends), in the order of kPackageFiles. The glyph
// files are those of the glyphs a, b and A, so that an order.plist naming
// them reaches components, anchors, layers and kerning between glyphs. The
// import runs on the calling thread, as the worker's job does; the font is
// then dropped, as after a failed import.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "interchange/glyphscompiler.h"
#include "mainthread.h"

namespace {

constexpr std::array<const char*, 5> kPackageFiles = {"fontinfo.plist", "order.plist", "glyphs/a.glyph", "glyphs/b.glyph",
                                               "glyphs/A_.glyph"};

}  // namespace

VF_FUZZ_TARGET(glyphspackage)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  fuzz::UseAsMainThread();
  static const fuzz::TScratchFolder scratch("glyphspackage", "glyphs", ".glyphspackage");
  scratch.WriteParts(aData, aSize, kPackageFiles);
  TFontContainer font;
  return fuzz::Read([&] { TGlyphsCompiler(font).CompileFontPackage(scratch.fPath); });
}
