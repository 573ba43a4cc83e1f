// The Unicode character database of the build's data folder, loaded once per
// test process.
#pragma once

#include <string>
#include "vfpaths.h"

#include "foundation/unicodeblocks.h"
#include "foundation/unicodedata.h"

namespace vf::test {

inline std::string UnicodeDataFolder() { return std::string(VF_BUILD_DATA_DIR) + "/Unicode"; }

inline const TUnicodeNames& DatabaseNames() {
  static const TUnicodeNames* names = [] {
    auto* n = new TUnicodeNames();
    n->LoadFromFile(UnicodeDataFolder() + "/UnicodeData.txt");
    return n;
  }();
  return *names;
}

inline const TUnicodeBlocks& DatabaseBlocks() {
  static const TUnicodeBlocks* blocks = [] {
    auto* b = new TUnicodeBlocks();
    b->LoadFromFile(UnicodeDataFolder() + "/Blocks.txt");
    b->CalculateBlockSizes(DatabaseNames());
    return b;
  }();
  return *blocks;
}

}  // namespace vf::test
