// An EPS or Illustrator document through the EPS reader and its drawing
// through the interpreter, as the outline import reads an EPS file; then the
// whole input as a content stream, with "C" relative when the first byte is
// odd.
#include "foundation/stream.h"
#include "fuzzinput.h"
#include "interchange/contentstream.h"
#include "interchange/epsdocument.h"

VF_FUZZ_TARGET(eps)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  TMemoryStream data(std::vector<uint8_t>(aData, aData + aSize));
  return fuzz::Read([&] {
    TEPSDocumentReader document;
    document.LoadFromStream(data);
    TOutlineContours contours;
    ContentStreamToContours(document.ContentsStream(), contours, document.ProcessRelativeCurve);
    TOutlineContours raw;
    ContentStreamToContours(data, raw, aSize > 0 && (aData[0] & 1));
  });
}
