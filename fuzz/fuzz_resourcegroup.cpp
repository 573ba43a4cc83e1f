// The inline resource group's stored "Data" property, then a lookup in its
// directory. Leading bytes: the length (Byte, at most 32) and text of the
// resource name to look up.
#include <string>

#include "font/resourcegroup.h"
#include "fuzzinput.h"

VF_FUZZ_TARGET(resourcegroup)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  std::string name(in.Byte() % 33, ' ');
  for (char& c : name) c = static_cast<char>(in.Byte());
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TqscResourceGroupInline group;
    group.ReadData(s);
    vf::TMemoryStream blob;
    try {
      group.SaveResourceToStream(name, blob);
    } catch (const vf::Exception&) {
    }
    vf::TMemoryStream out;
    group.WriteData(out);
  });
}
