// The per-user key store: values survive a new store object, other keys are
// kept when one is written, and a corrupt, oversized or missing file reads as
// an empty store that the next write replaces.
#include "platform/keystore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fixtures.h"

namespace vf {
namespace {

TEST(KeyStore, ValuesSurviveAndABadFileReadsAsEmpty) {
  const test::TScratch scratch("keystore");
  const std::string file = scratch.fPath + "/sub/registry.json";
  const std::string key = "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Main Window";
  {
    TKeyStore store(file);
    std::string value;
    EXPECT_FALSE(store.ReadString(key, "Position", value));
    ASSERT_TRUE(store.WriteString(key, "Position", "1,0,10,20,800,600"));
    ASSERT_TRUE(store.WriteString("Other", "Name", "caf\xC3\xA9"));
  }
  TKeyStore store(file);
  std::string value;
  ASSERT_TRUE(store.ReadString(key, "Position", value));
  EXPECT_EQ(value, "1,0,10,20,800,600");
  ASSERT_TRUE(store.ReadString("Other", "Name", value));
  EXPECT_EQ(value, "caf\xC3\xA9");
  EXPECT_TRUE(store.DeleteValue("Other", "Name"));
  EXPECT_FALSE(store.ReadString("Other", "Name", value));
  EXPECT_TRUE(store.KeyExists(key));
  EXPECT_EQ(store.ValueNames(key), std::vector<std::string>{"Position"});

  const std::string bad[] = {"{\"" + key + "\": {\"Position\": ", "[1, 2]", "\xFF\xFE",
                             std::string(TKeyStore::kMaxFileSize + 1, ' ')};
  for (const std::string& text : bad) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(store.ReadString(key, "Position", value));
    ASSERT_TRUE(store.WriteString(key, "Position", "0,1,0,0,100,100"));
    ASSERT_TRUE(TKeyStore(file).ReadString(key, "Position", value));
    EXPECT_EQ(value, "0,1,0,0,100,100");
  }
  // Written through a temporary file: nothing else is left in the folder.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.fPath + "/sub")) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace vf
