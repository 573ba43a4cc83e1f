// The PSET block of a project file, read into the view settings; what was
// read is written again.
#include "fuzzinput.h"
#include "project/vellumforgeprojectsettings.h"

VF_FUZZ_TARGET(projectsettings)(const uint8_t* aData, size_t aSize) {
  vf::TReadOnlyMemoryStream s(aData, static_cast<int64_t>(aSize));
  return vf::fuzz::Read([&] {
    vf::TVellumforgeProjectSettings settings;
    settings.LoadFromStream(s);
    vf::TMemoryStream again;
    settings.SaveToStream(again);
  });
}
