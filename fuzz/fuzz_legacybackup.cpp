// The backup files of old versions (".bak"): a header whose second word is
// the offset of the font data behind it, opened as the editor opens a font
// file, through the controller into its font.
#include "fuzzinput.h"
#include "project/truetypefontmanager.h"

VF_FUZZ_TARGET(legacybackup)(const uint8_t* aData, size_t aSize) {
  static const vf::fuzz::TScratchFolder scratch("legacybackup");
  const std::string file = scratch.WriteFile("backup.bak", aData, aSize);
  return vf::fuzz::Read([&] {
    vf::TTrueTypeFontManager manager;
    vf::TActionStatus status;
    manager.LoadFontFromFile(file, status);
  });
}
