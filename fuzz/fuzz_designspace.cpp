// A designspace document through the designspace import, as the import
// worker runs it: the bytes are the document, written as font.designspace
// into a folder that also holds two small UFOs, a.ufo and b.ufo (glyphs A
// and B, B a component of A in b.ufo), which the document's sources may
// name. The import runs on the calling thread, as the worker's job does.
// The font is then dropped, as after a failed import.
#include <filesystem>
#include <string>

#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "interchange/ufo/designspaceimporter.h"
#include "platform/mainthreadqueue.h"

namespace {

const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";

void WriteText(const vf::fuzz::TScratchFolder& aFolder, const std::string& aName, const std::string& aText) {
  aFolder.WriteFile(aName, reinterpret_cast<const uint8_t*>(aText.data()), aText.size());
}

// A UFO 3 folder with the glyphs A (a triangle) and B.
void WriteUFO(const vf::fuzz::TScratchFolder& aFolder, const std::string& aName, int aWidth, bool aComponent) {
  const std::string head = kHead;
  WriteText(aFolder, aName + "/metainfo.plist",
            head + "<dict><key>formatVersion</key><integer>3</integer></dict></plist>");
  WriteText(aFolder, aName + "/layercontents.plist",
            head + "<array><array><string>public.default</string><string>glyphs</string></array></array></plist>");
  WriteText(aFolder, aName + "/glyphs/contents.plist",
            head + "<dict><key>A</key><string>A_.glif</string><key>B</key><string>B_.glif</string></dict></plist>");
  const std::string w = std::to_string(aWidth);
  const std::string triangle = "<outline><contour><point x=\"0\" y=\"0\" type=\"line\"/><point x=\"" + w +
                               "\" y=\"0\" type=\"line\"/><point x=\"0\" y=\"" + w + "\" type=\"line\"/></contour>";
  WriteText(aFolder, aName + "/glyphs/A_.glif",
            "<?xml version=\"1.0\"?><glyph name=\"A\" format=\"2\"><advance width=\"" + w +
                "\"/><unicode hex=\"0041\"/><anchor x=\"10\" y=\"20\" name=\"top\"/>" + triangle + "</outline></glyph>");
  WriteText(aFolder, aName + "/glyphs/B_.glif",
            "<?xml version=\"1.0\"?><glyph name=\"B\" format=\"2\"><advance width=\"500\"/><unicode hex=\"0042\"/>" +
                (aComponent ? std::string("<outline><component base=\"A\" xOffset=\"5\"/></outline>")
                            : triangle + "</outline>") +
                "</glyph>");
}

}  // namespace

VF_FUZZ_TARGET(designspace)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  // A source's feature file would report to the main thread: the fuzzer's own.
  static const bool mainThread = [] {
    TMainThreadQueue::SetMainThread();
    return true;
  }();
  (void)mainThread;
  static const fuzz::TScratchFolder scratch("designspace", "a.ufo/glyphs");
  static const bool ufos = [] {
    std::filesystem::create_directories(scratch.fPath + "/b.ufo/glyphs");
    WriteUFO(scratch, "a.ufo", 400, false);
    WriteUFO(scratch, "b.ufo", 700, true);
    return true;
  }();
  (void)ufos;
  const std::string file = scratch.WriteFile("font.designspace", aData, aSize);
  TFontContainer font;
  return fuzz::Read([&] { TDesignSpaceImporter(font, file).Import(); });
}
