// The numbering of the fontinfo.plist keys, judged by fontTools' ufoLib: every
// numbered key is a UFO 3 attribute, and the attributes left without a number
// are exactly the WOFF metadata ones.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interchange/ufodatatypes.h"
#include "ufopeer.h"

namespace vf {
namespace {

TEST(UFOKeys, NumberedKeysAreTheUFO3AttributesWithoutTheWOFFOnes) {
  const std::vector<std::string> peer = test::PeerFontInfoKeys();
  ASSERT_GT(peer.size(), 100u);
  std::set<std::string> ours;
  for (int key = 1; key <= kUFOKeyCount; ++key) {
    const std::string name = UFOKeyToName(key);
    ASSERT_FALSE(name.empty()) << key;
    EXPECT_TRUE(ours.insert(name).second) << name << " listed twice";
    EXPECT_EQ(UFONameToKey(name), key) << name;
  }
  for (const std::string& name : peer) {
    if (ours.erase(name) == 0) {
      EXPECT_EQ(name.rfind("woff", 0), 0u) << name << " has no number";
    }
  }
  EXPECT_TRUE(ours.empty()) << *ours.begin() << " is no UFO 3 attribute";
}

TEST(UFOKeys, NumbersAndNamesMatchedExactly) {
  const struct {
    const char* Name;
    int Key;
  } cases[] = {{"familyName", 1},          {"copyright", 8},           {"unitsPerEm", 10},
               {"openTypeNameRecords", 42}, {"postscriptFontName", 73}, {"guidelines", 97},
               {"FamilyName", 0},          {"familyname", 0},          {"familyName ", 0},
               {"", 0},                    {"woffMajorVersion", 0},    {"unitsPerEmX", 0}};
  for (const auto& c : cases) EXPECT_EQ(UFONameToKey(c.Name), c.Key) << c.Name;
  for (int key : {0, 98, -1, 1000}) EXPECT_EQ(UFOKeyToName(key), "") << key;
}

}  // namespace
}  // namespace vf
