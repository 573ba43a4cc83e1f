// A Glyphs package folder through the import as the worker runs it: the
// bytes are split into the package's files, each a big-endian word n and
// then the file's bytes (none when n is 0, the file then absent; else n - 1
// bytes, cut short where the input ends), in the order of kFiles. The glyph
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
#include "platform/mainthreadqueue.h"

namespace {

constexpr std::array<const char*, 5> kFiles = {"fontinfo.plist", "order.plist", "glyphs/a.glyph", "glyphs/b.glyph",
                                               "glyphs/A_.glyph"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  // The feature code's compiler reports to the main thread: the fuzzer's own.
  static const bool mainThread = [] {
    TMainThreadQueue::SetMainThread();
    return true;
  }();
  (void)mainThread;
  static const fuzz::TScratchFolder scratch("glyphspackage", "glyphs", ".glyphspackage");
  size_t at = 0;
  for (const char* name : kFiles) {
    const size_t length = at + 2 <= aSize ? size_t{aData[at]} << 8 | aData[at + 1] : 0;
    at = std::min(at + 2, aSize);
    if (length == 0) {
      std::error_code ignored;
      std::filesystem::remove(scratch.fPath + "/" + name, ignored);
      continue;
    }
    const size_t bytes = std::min(length - 1, aSize - at);
    scratch.WriteFile(name, aData + at, bytes);
    at += bytes;
  }
  TFontContainer font;
  return fuzz::Read([&] { TGlyphsCompiler(font).CompileFontPackage(scratch.fPath); });
}
