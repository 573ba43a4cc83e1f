// An SVG document through the SVG reader of the outline import, as the
// import of a file or of the clipboard reads it. The contours are then
// dropped, as after a failed import.
#include "fuzzinput.h"
#include "interchange/svgconverter.h"

VF_FUZZ_TARGET(svgconverter)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  return fuzz::Read([&] {
    TSVGDocumentConverter converter;
    converter.LoadFromText(std::string_view(reinterpret_cast<const char*>(aData), aSize), "fuzz.svg");
  });
}
