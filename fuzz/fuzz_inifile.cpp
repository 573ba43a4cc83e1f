// INI texts (the settings and translation files) read into TMemIniFile,
// written and read back: the second reading must give the same text.
#include <cstdlib>
#include <string>

#include "foundation/inifile.h"
#include "fuzzinput.h"

VF_FUZZ_TARGET(inifile)(const uint8_t* aData, size_t aSize) {
  vf::TMemIniFile ini;
  ini.LoadFromText(std::string(reinterpret_cast<const char*>(aData), aSize));
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section)) {
      (void)ini.ReadInt64(section, key, 0);
      (void)ini.ReadBool(section, key, false);
    }
  const std::string text = ini.SaveToText();
  vf::TMemIniFile back;
  back.LoadFromText(text);
  if (back.SaveToText() != text) std::abort();
  return 0;
}
