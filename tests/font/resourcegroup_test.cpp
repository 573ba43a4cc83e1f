/*
 * Checks a group of named resources held as one packed byte block, from building and storing it to
 * looking entries up. In stored form a signature with its length in front precedes the data;
 * ReadData undoes this and puts in a small corrupt-data block when the property is damaged.
 * SaveResourceToStream then searches the directory, so damage shows up as the not-found exception
 * that NotFound captures.
 */
#include "font/resourcegroup.h"

#include <gtest/gtest.h>

#include "foundation/streamcompression.h"
#include "support/fixtures.h"

namespace vf {
namespace {

std::string Lookup(const TqscResourceGroupInline& aGroup, std::string_view aName) {
  TMemoryStream out;
  // Old content in the target proves that a lookup replaces it; the caller gets the stream rewound
  // to 0.
  out.WriteBuffer("stale", 5);
  aGroup.SaveResourceToStream(aName, out);
  EXPECT_EQ(out.Position(), 0);
  const std::vector<uint8_t> bytes = out.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

std::string NotFound(const TqscResourceGroupInline& aGroup, std::string_view aName) {
  return test::ExceptionMessage([&] { Lookup(aGroup, aName); });
}

// The empty entry must be found rather than reported missing, and the repeated name shows that the
// first entry wins.
const std::vector<TqscResourceEntry> cEntries = {
    {"MSWC1250.dat", "tables/1250.txt", "80;20AC\n8A;0160\n"},
    {"empty.bin", "", ""},
    {"MSWC1250.dat", "", "the second entry of that name"},
};

TEST(ResourceGroup, StoredFormRoundTripsAndLooksUpByNameInAnyCase) {
  TqscResourceGroupInline source;
  source.Resource().Build(cEntries);
  TMemoryStream property;
  source.WriteData(property);
  EXPECT_EQ(property.Bytes()[0], TqscResourceGroupInline::cSignatureLength);

  property.SetPosition(0);
  TqscResourceGroupInline read;
  read.ReadData(property);
  EXPECT_EQ(read.Resource().Bytes(), source.Resource().Bytes());
  EXPECT_EQ(Lookup(read, "mswc1250.DAT"), cEntries[0].Bytes);
  EXPECT_EQ(Lookup(read, "EMPTY.bin"), "");
  EXPECT_EQ(NotFound(read, "MSWC1251.dat"), "Resource MSWC1251.dat not found.");

  TqscResourceGroupInline copy;
  copy.SetResource(read.Resource());
  EXPECT_EQ(Lookup(copy, "MSWC1250.dat"), cEntries[0].Bytes);

  // A group without data writes its signature alone and reads back empty.
  TqscResourceGroupInline empty;
  TMemoryStream signatureOnly;
  empty.WriteData(signatureOnly);
  EXPECT_EQ(signatureOnly.Size(), 1 + TqscResourceGroupInline::cSignatureLength);
  signatureOnly.SetPosition(0);
  // The group still holds the earlier entries, so this also shows that reading replaces them.
  read.ReadData(signatureOnly);
  EXPECT_EQ(read.Resource().MemoryStream.Size(), 0);
  EXPECT_EQ(NotFound(read, "empty.bin"), "Resource empty.bin not found.");
}

TEST(ResourceGroup, DamagedPropertiesLoadAsCorruptGroups) {
  TqscResourceGroupInline good;
  good.Resource().Build(cEntries);
  TMemoryStream stored;
  good.WriteData(stored);
  const std::vector<uint8_t> bytes = stored.Bytes();

  std::vector<std::vector<uint8_t>> bad;
  bad.push_back({});                                    // empty
  bad.push_back({200, 'Q', 'u', 'i'});                  // length past the property
  bad.push_back(bytes);                                 // a signature of someone else
  std::copy_n("Someone", 7, bad.back().begin() + 29);
  bad.push_back(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64));
  bad.back().insert(bad.back().end(), {9, 0, 0, 0, 'n', 'o', 't', ' ', 'z'});  // not zlib
  bad.push_back(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 72));    // cut short
  for (const std::vector<uint8_t>& data : bad) {
    TMemoryStream property(data);
    TqscResourceGroupInline group;
    EXPECT_NO_THROW(group.ReadData(property));
    EXPECT_EQ(property.Remaining(), 0);
    // The explicit length is needed because the literal contains a zero byte: 2 bytes hold the
    // number 22, then come the 22 characters, 24 in all.
    EXPECT_EQ(group.Resource().Bytes(), std::string("\x16\0Corrupt resource data.", 24));
    EXPECT_EQ(NotFound(group, "MSWC1250.dat"), "Resource MSWC1250.dat not found.");
  }
}

// Every truncation of the directory or the blobs ends in the not-found error
// unless the entry asked for and its blob are whole.
TEST(ResourceGroup, DamagedDirectoriesEndTheWalk) {
  TqscResourceGroupInline group;
  group.Resource().Build(cEntries);
  const std::string full = group.Resource().Bytes();
  // The last 29 bytes are the third entry's data. A cut inside them leaves the first entry whole,
  // so its lookup still succeeds; a shorter block fails.
  const size_t blobEnd = full.size() - cEntries[2].Bytes.size();
  for (size_t size = 0; size < full.size(); ++size) {
    TqscResourceGroup cut;
    cut.MemoryStream.WriteBuffer(full.data(), size);
    group.SetResource(cut);
    if (size >= blobEnd) {
      EXPECT_EQ(Lookup(group, "MSWC1250.dat"), cEntries[0].Bytes) << size;
    } else {
      EXPECT_EQ(NotFound(group, "MSWC1250.dat"), "Resource MSWC1250.dat not found.") << size;
    }
  }
  // An offset far past the data.
  std::string patched = full;
  const size_t offsetField = 2 + 2 + cEntries[0].Name.size() + 2 + cEntries[0].Source.size();
  // The field starts at 2 + 2 + 12 + 2 + 15 = 33, and byte 36 is the highest of its four
  // little-endian bytes, so the offset becomes at least 0x7F000000.
  patched[offsetField + 3] = '\x7F';
  TqscResourceGroup damaged;
  damaged.MemoryStream.WriteBuffer(patched.data(), patched.size());
  group.SetResource(damaged);
  EXPECT_EQ(NotFound(group, "MSWC1250.dat"), "Resource MSWC1250.dat not found.");
}

}  // namespace
}  // namespace vf
