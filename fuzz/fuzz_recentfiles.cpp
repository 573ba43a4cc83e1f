// The recent-file lists in their stored binary form, read, written and read
// back: the second reading must give the same bytes.
#include <cstdlib>

#include "foundation/recentfiles.h"
#include "fuzzinput.h"

VF_FUZZ_TARGET(recentfiles)(const uint8_t* aData, size_t aSize) {
  vf::TReadOnlyMemoryStream s(aData, static_cast<int64_t>(aSize));
  return vf::fuzz::Read([&] {
    vf::TRecentFiles recents;
    recents.LoadFromStream(s);
    vf::TMemoryStream written;
    recents.SaveToStream(written);
    written.SetPosition(0);
    vf::TRecentFiles back;
    back.LoadFromStream(written);
    vf::TMemoryStream again;
    back.SaveToStream(again);
    if (again.Bytes() != written.Bytes()) std::abort();
  });
}
