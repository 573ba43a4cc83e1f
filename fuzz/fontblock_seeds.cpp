// Writes the seed blocks of fuzz_fontblock: FONT blocks of models filled from
// DejaVu Sans's glyph records (8, 30 and 120 glyphs) and of a new font.
//   fontblock_seeds OUT
#include <cstdio>
#include <filesystem>
#include <string>

#include "fontblocktestfont.h"
#include "support/fixtures.h"

int main(int aArgc, char** aArgv) {
  if (aArgc != 2) {
    std::fprintf(stderr, "usage: fontblock_seeds OUT\n");
    return 2;
  }
  const std::string folder = std::string(aArgv[1]) + "/fontblock";
  std::filesystem::create_directories(folder);
  const vf::test::TDejaVuSample sample = vf::test::PlainDejaVuSample();
  int n = 0;
  const auto write = [&](vf::TFontContainer& aFont) {
    char name[16];
    std::snprintf(name, sizeof name, "/%04d", n++);
    vf::test::WriteFileBytes(folder + name, vf::test::FontBlockBytes(aFont));
  };
  vf::TFontContainer plain;
  plain.Init(false, 8);
  write(plain);
  if (sample.Names.empty()) {
    std::fprintf(stderr, "DejaVu Sans is not installed: only the new font's block is written\n");
    return 0;
  }
  for (int count : {8, 30, 120}) {
    vf::TFontContainer font;
    vf::test::FillModel(font, sample, count);
    write(font);
  }
  return 0;
}
