// The program's settings file (JSON, with the recent files inside as Base64)
// read into the settings and written again. Reading fills in what the text
// leaves out (the default folders), so from the second writing on, reading
// and writing must give the same text.
#include <cstdlib>
#include <string>

#include "foundation/appsettings.h"
#include "fuzzinput.h"

namespace {

std::string ReadAndWrite(const std::string& aText) {
  vf::TAppSettings settings;
  settings.LoadFromJsonText(aText);
  return settings.SaveToJsonText();
}

}  // namespace

VF_FUZZ_TARGET(appsettings)(const uint8_t* aData, size_t aSize) {
  const std::string settled = ReadAndWrite(ReadAndWrite(std::string(reinterpret_cast<const char*>(aData), aSize)));
  if (ReadAndWrite(settled) != settled) std::abort();
  return 0;
}
