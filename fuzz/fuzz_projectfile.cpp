// The project file container: read from the bytes, every block's data
// taken out.
#include "fuzzinput.h"
#include "project/vellumforgeprojectfile.h"

VF_FUZZ_TARGET(projectfile)(const uint8_t* aData, size_t aSize) {
  static const bool answered = [] {
    // A newer file is read on, so the blocks behind the question are reached too.
    vf::SetNewerProjectVersionHandler([](const vf::TNewerProjectVersionQuestion&) { return vf::TMsgDlgBtn::mbNo; });
    return true;
  }();
  (void)answered;
  vf::TReadOnlyMemoryStream s(aData, static_cast<int64_t>(aSize));
  return vf::fuzz::Read([&] {
    vf::TVellumforgeProjectFile file;
    file.LoadFromStream(s);
    for (int i = 0; i < file.Blocks().Count(); ++i) {
      vf::TStream& data = file.Blocks().Items(i)->DataStream();
      uint8_t buffer[4096];
      while (data.Read(buffer, sizeof buffer) > 0) {
      }
    }
    file.Close();
  });
}
