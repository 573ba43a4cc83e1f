// The font files of a folder, for the tests that sweep installed packages.
#pragma once

#include <string>
#include <vector>

namespace vf::test {

// The .ttf and .otf files of aFolder, sorted; empty when there are none.
std::vector<std::string> FontFilesIn(const std::string& aFolder);

// One font of a file: Member is the collection member (0 for a single font).
struct TFontFileMember {
  std::string Path;  // absolute
  int Member = 0;
};

// The fonts the whole-package sweeps of the importer read: every font of
// fonts-dejavu-core, fonts-noto-core, fonts-liberation2 and
// fonts-cantarell, every member of NotoSansCJK-Regular.ttc and unifont.otf;
// those installed.
std::vector<TFontFileMember> ImporterSweepFonts();

// Shard aShard of aShards of a list: every aShards-th entry from aShard on,
// so that a sweep runs as several tests side by side.
template <class T>
std::vector<T> Shard(const std::vector<T>& aItems, int aShard, int aShards) {
  std::vector<T> part;
  for (size_t i = static_cast<size_t>(aShard); i < aItems.size(); i += static_cast<size_t>(aShards))
    part.push_back(aItems[i]);
  return part;
}

}  // namespace vf::test
