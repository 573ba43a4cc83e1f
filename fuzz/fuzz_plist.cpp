// A property list through the value readers of the UFO readers: the bytes
// are loaded as a document (the plist document type skipped), and each pair
// of its dict has its value read by every typed reader in turn, each reader
// either giving a value or refusing with the program's own error. The first
// byte, when odd, reads the same bytes as a layer's contents.plist instead.
#include <fstream>
#include <string>

#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "interchange/ufo/basexml.h"
#include "interchange/ufo/ufoimporter.h"

namespace {

using namespace vf;

// Every typed reader on each value.
class TAllReaders : public TBaseDict {
protected:
  void ProcessPair(pugi::xml_node, pugi::xml_node aValue) override {
    fuzz::Read([&] { ReadString(aValue); });
    fuzz::Read([&] { ReadInteger(aValue, false); });
    fuzz::Read([&] { ReadIntegerOrReal(aValue, true); });
    fuzz::Read([&] { ReadNumber(aValue); });
    fuzz::Read([&] { ReadDate(aValue); });
    fuzz::Read([&] { ReadBitSet(aValue); });
    fuzz::Read([&] { ReadBitRanges(aValue, 0, 127); });
    fuzz::Read([&] { ReadIntegerList(aValue, 10); });
    fuzz::Read([&] { ReadColor(aValue); });
    fuzz::Read([&] { TAllReaders().Process(aValue); });  // a dict value, one level down
  }
};

}  // namespace

VF_FUZZ_TARGET(plist)(const uint8_t* aData, size_t aSize) {
  fuzz::TFuzzInput in(aData, aSize);
  const uint8_t steer = in.Byte();
  const std::string_view bytes(reinterpret_cast<const char*>(aData) + (aSize ? 1 : 0), aSize ? aSize - 1 : 0);
  if (steer & 1) {
    static const fuzz::TScratchFolder scratch("plist", "glyphs", ".ufo");
    const std::string& ufo = scratch.fPath;
    std::ofstream(ufo + "/glyphs/contents.plist", std::ios::binary | std::ios::trunc) << bytes;
    TFontContainer font;
    return fuzz::Read([&] { TUFOReader(font, ufo).ReadGlyphMapping("glyphs"); });
  }
  return fuzz::Read([&] {
    pugi::xml_document document;
    LoadXmlDocument(document, bytes, "plist", ExceptionClassOf<Exception>(), TXmlDocumentType::xdtSkip);
    const TBaseXML x;
    TAllReaders().Process(x.FindChildElement(document.document_element(), "dict"));
  });
}
