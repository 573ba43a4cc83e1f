// The light reads of the installed-font scan: a font file's directory, name,
// OS/2 and cmap records, or the member list of a collection, chosen by the
// first byte.
#include "fuzzinput.h"
#include "sfnt/opentypelight.h"
#include "sfnt/truetypecollection.h"

VF_FUZZ_TARGET(opentypelight)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const bool collection = in.Byte() & 1;
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    if (collection) {
      vf::TTrueTypeCollection members;
      members.ExtractFontInfoFromStream(s);
    } else {
      vf::TOpenTypeLight font;
      font.ExtractFontInfoFromStream(s);
    }
  });
}
