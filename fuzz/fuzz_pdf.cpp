// A PDF or Illustrator file through the PDF reader, as the outline import
// reads it: the first page's box, contents and Illustrator data; the
// contents through the drawing interpreter and the Illustrator data through
// the EPS reader; then every listed object is loaded.
#include "foundation/stream.h"
#include "fuzzinput.h"
#include "interchange/contentstream.h"
#include "interchange/epsdocument.h"
#include "interchange/psdocument.h"

VF_FUZZ_TARGET(pdf)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  TMemoryStream data(std::vector<uint8_t>(aData, aData + aSize));
  TPSDocumentReader document;
  return fuzz::Read([&] {
    document.LoadFromStream(data);
    TOutlineContours contours;
    ContentStreamToContours(document.ContentsStream(), contours, false);
    TEPSDocumentReader illustrator;
    illustrator.LoadFromStream(document.IllustratorStream());
    ContentStreamToContours(illustrator.ContentsStream(), contours, illustrator.ProcessRelativeCurve);
    document.ProcessAllObjects();
  });
}
