// The EPS reader of the outline import: an Encapsulated PostScript or
// Illustrator document (a file, the clipboard, or the Illustrator private
// data the PDF reader took out). It finds the bounding box, tells whether the
// prolog makes "C" a relative curve, inflates Illustrator's compressed data
// and cuts out the drawing part between the setup sections and the trailer,
// for ContentStreamToContours to interpret.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/stream.h"
#include "interchange/interchangeformats.h"
#include "interchange/psscanning.h"

namespace vf {

class TEPSDocumentReader : public TEPSDocument {
public:
  TEPSDocumentReader() = default;

  // Box invalid, no drawing part.
  void Clear();
  // An error the reading raises names the file.
  void LoadFromFile(const std::string& aFileName) override;
  void LoadFromStream(TMemoryStream& aStream) override;
  TMemoryStream& ContentsStream() override { return fContentsStream; }

  std::string FHeader;  // the token at "%!PS-Adobe-"

private:
  void ReadDocument(const TPSBytes& aBytes, int aDepth);

  TMemoryStream fContentsStream;
  size_t fBudget = 0;
};

}  // namespace vf
