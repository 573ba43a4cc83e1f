/*
 * Keeps the process-wide Unicode tables as function-local statics, each built on first call, and
 * fills them from database files. The const accessors return the same objects as the mutable ones,
 * so a reference taken before loading shows the loaded data afterwards. Loading takes no lock, so
 * it has to finish before other threads read.
 */
#include "foundation/unicodereferencedata.h"

#include <filesystem>

namespace vf {

TUnicodeNames& MutableUnicodeNames() {
  static TUnicodeNames names;
  return names;
}
TUnicodeBlocks& MutableUnicodeBlocks() {
  static TUnicodeBlocks blocks;
  return blocks;
}
TUnicodePlanes& MutableUnicodePlanes() {
  static TUnicodePlanes planes;
  return planes;
}
TUnicodeArabicShapingEntries& MutableArabicShapingEntries() {
  static TUnicodeArabicShapingEntries entries;
  return entries;
}
TUnicodeOMPL& MutableUnicodeOMPL() {
  static TUnicodeOMPL pairs;
  return pairs;
}

const TUnicodeNames& UnicodeNames() { return MutableUnicodeNames(); }
const TUnicodeBlocks& UnicodeBlocks() { return MutableUnicodeBlocks(); }
const TUnicodePlanes& UnicodePlanes() { return MutableUnicodePlanes(); }
const TUnicodeArabicShapingEntries& ArabicShapingEntries() { return MutableArabicShapingEntries(); }
const TUnicodeOMPL& UnicodeOMPL() { return MutableUnicodeOMPL(); }

void LoadUnicodeReferenceData(const std::string& aUnicodeFolder) {
  const std::filesystem::path folder(aUnicodeFolder);
  LoadUnicodeReferenceData([&](const std::string& aName, std::string& aPath) {
    std::error_code ec;
    aPath = (folder / aName).string();
    return std::filesystem::is_regular_file(aPath, ec);
  });
}

void LoadUnicodeReferenceData(const TDataFileFinder& found) {
  std::string path;
  // Emptying comes before the first file lookup, so a repeated load cannot keep records of an
  // earlier folder whose file is now missing.
  MutableArabicShapingEntries().Clear();
  MutableUnicodeNames().Clear();
  MutableUnicodeBlocks().Clear();
  MutableUnicodePlanes().Clear();
  try {
    if (found("ArabicShaping.txt", path)) MutableArabicShapingEntries().LoadFromFile(path);
  } catch (const std::exception&) {
  }
  try {
    if (found("UnicodeData.txt", path)) MutableUnicodeNames().LoadFromFile(path);
  } catch (const std::exception&) {
  }
  try {
    if (found("Blocks.txt", path)) {
      MutableUnicodeBlocks().LoadFromFile(path);
      // The size calculation takes the character list, so UnicodeData.txt has to be loaded before
      // this step; the planes are then derived from the blocks.
      MutableUnicodeBlocks().CalculateBlockSizes(UnicodeNames());
      MutableUnicodePlanes().FromBlocks(UnicodeBlocks());
    }
  } catch (const std::exception&) {
  }
}

}  // namespace vf
