// The text samples file: written big-endian byte for byte as laid out, read
// back to the same list, and a damaged file gives what was read before the
// damage; what does not fit the format is refused before anything is
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "support/fixtures.h"
#include "tools/textsamples.h"

namespace vf {
namespace {

// Hexadecimal digits, blanks between them left out.
std::vector<uint8_t> Hex(std::string aDigits) {
  // The parameter is a copy, so the blanks can be erased in place.
  std::erase(aDigits, ' ');
  return test::HexBytes(aDigits);
}

std::vector<uint8_t> SavedBytes(const TTextSamples& aSamples) {
  TMemoryStream stream;
  aSamples.SaveToStream(stream);
  return stream.Bytes();
}

// Returns the samples even when loading throws, so a test can look at what was read before the
// error. Only EReadError counts as the expected failure; another exception goes through and fails
// the test.
TTextSamples LoadedFrom(const std::vector<uint8_t>& aBytes, bool& aFailed) {
  TTextSamples samples;
  TMemoryStream stream(aBytes);
  aFailed = false;
  try {
    samples.LoadFromStream(stream);
  } catch (const EReadError&) {
    aFailed = true;
  }
  return samples;
}

// The list takes ownership of the sample. Lengths aren't checked here, which lets the limit tests
// build samples too long to save.
void AddSample(TTextSamples& aSamples, const std::string& aTitle, std::vector<std::string> aText) {
  auto sample = std::make_unique<TTextSample>();
  sample->Title = aTitle;
  sample->Text = std::move(aText);
  aSamples.Add(std::move(sample));
}

TEST(TextSamples, TheFileIsWrittenAsLaidOutAndReadBack) {
  TTextSamples samples;
  AddSample(samples, "Ab", {"x", "\u20AC"});
  AddSample(samples, "C", {});
  // The index is set first because choosing a sample replaces the current title; the other way
  // round "T" would be lost.
  samples.SetItemIndex(1);
  samples.SetCurrentTitle("T");
  samples.SetCurrentText({"q"});
  // Lengths count bytes, not characters: "T" takes 2. Each line is followed by CR LF, the last one
  // too, so "x" and the euro sign make 6 units, or 000C bytes.
  const std::vector<uint8_t> expected = Hex(
      "0001"                    // version
      "0001"                    // the second sample chosen
      "0002" "0054"             // "T"
      "0006" "0071 000D 000A"   // "q" CR LF
      "0002"                    // two samples
      "0004" "0041 0062"        // "Ab"
      "000C" "0078 000D 000A 20AC 000D 000A"
      "0002" "0043"             // "C"
      "0000");                  // no lines
  EXPECT_EQ(SavedBytes(samples), expected);
  bool failed = false;
  const TTextSamples read = LoadedFrom(expected, failed);
  EXPECT_FALSE(failed);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.ItemIndex(), 1);
  EXPECT_EQ(read.CurrentTitle(), "T");
  EXPECT_EQ(read.CurrentText(), std::vector<std::string>{"q"});
  EXPECT_EQ(read.GetTextSample(0).Text, (std::vector<std::string>{"x", "\u20AC"}));
  // Saving what was read gives the same bytes, which also covers the fields not compared one by
  // one above.
  EXPECT_EQ(SavedBytes(read), expected);

  // The built-in samples through a file, byte for byte.
  const std::string folder = test::MakeScratchFolder("textsamples");
  const std::string file = folder + "/TextSamples.dat";
  TTextSamples builtIn;
  builtIn.RebuildTextSamples();
  std::string error;
  ASSERT_TRUE(builtIn.SaveToFile(file, error)) << error;
  TTextSamples again;
  ASSERT_TRUE(again.LoadFromFile(file));
  EXPECT_EQ(SavedBytes(again), test::ReadFileBytes(file));
  // Compared for equality, so a permission for group or others fails the test just as a missing
  // owner permission does.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The text length 000E is 14 bytes, or 7 units: a CR b LF LF c CR. A lone CR and a lone LF each
// end a line, the second LF leaves an empty line, and the CR at the end adds none. The index FFFF
// reads as -1, no sample chosen.
TEST(TextSamples, LinesEndAtAnyLineBreakAndEmptyLinesStay) {
  bool failed = false;
  const TTextSamples read =
      LoadedFrom(Hex("0001 FFFF 0000 000E 0061 000D 0062 000A 000A 0063 000D 0000"), failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(read.CurrentText(), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(read.ItemIndex(), -1);
}

TEST(TextSamples, TheSixBuiltInSamples) {
  TTextSamples samples;
  samples.RebuildTextSamples();
  ASSERT_EQ(samples.Count(), 6);
  std::vector<std::string> titles;
  for (int32_t i = 0; i < samples.Count(); ++i) titles.push_back(samples.GetTextSample(i).Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Default", "Lorem Ipsum", "Pangrams", "From Any to Zanily", "Greek",
                                              "Geometric Shapes"}));
  // Rebuilding also chooses the first sample, which is where the current title comes from.
  EXPECT_EQ(samples.ItemIndex(), 0);
  EXPECT_EQ(samples.CurrentTitle(), "Default");
  const std::vector<std::string>& def = samples.GetTextSample(0).Text;
  ASSERT_EQ(def.size(), 8u);
  EXPECT_EQ(def[2], "0123456789!\"#$%&<=>?@\u00A9\u00AE");
  EXPECT_EQ(def[3], "*+-~:;[],.'^_`(){}/|\\");
  // Lengths are compared in UTF-16 units, since size() on the UTF-8 string would count bytes.
  EXPECT_EQ(Utf8ToUtf16(def[4]).size(), 32u);
  // U+00A9 and U+00AE are missing here because they stand in the third line; the soft hyphen
  // U+00AD is left out as well.
  EXPECT_EQ(def[6], "\u00A1\u00A2\u00A3\u00A4\u00A5\u00A6\u00A7\u00A8\u00AA\u00AB\u00AC\u00AF\u00B0\u00B1\u00B2"
                    "\u00B3\u00B4\u00B5\u00B6\u00B7\u00B8\u00B9\u00BA\u00BB\u00BC\u00BD\u00BE\u00BF");
  EXPECT_EQ(Utf8ToUtf16(samples.GetTextSample(1).Text.at(0)).size(), 446u);
  EXPECT_EQ(samples.GetTextSample(2).Text.size(), 5u);
  // The two blanks are deliberate: the search fails if runs of blanks are collapsed.
  EXPECT_NE(samples.GetTextSample(3).Text.at(0).find("Klutzy  Libations"), std::string::npos);
  const std::vector<std::string>& greek = samples.GetTextSample(4).Text;
  ASSERT_EQ(greek.size(), 5u);
  // The gaps after U+038A and U+038C are code points Unicode leaves unassigned.
  EXPECT_EQ(Utf8ToUtf16(greek[0]), std::u16string(u"\u037E\u0384\u0385\u0386\u0387\u0388\u0389\u038A\u038C\u038E"
                                                  u"\u038F\u0390\u0391\u0392\u0393"));
  EXPECT_EQ(Utf8ToUtf16(greek[1]).size(), 15u);  // U+0394..U+03A3 without U+03A2
  EXPECT_EQ(Utf8ToUtf16(greek[4]), std::u16string(u"\u03C4\u03C5\u03C6\u03C7\u03C8\u03C9\u03CA\u03CB\u03CC\u03CD\u03CE"));
  // One line holds the whole range U+25A0 to U+25E6, both ends included: 71 characters.
  EXPECT_EQ(Utf8ToUtf16(samples.GetTextSample(5).Text.at(0)).size(), 0x25E6u - 0x25A0u + 1);
}

TEST(TextSamples, TheChosenIndexCopiesItsSampleAndRefusesWhatIsOutOfRange) {
  TTextSamples samples;
  samples.RebuildTextSamples();
  samples.SetItemIndex(2);
  EXPECT_EQ(samples.CurrentTitle(), "Pangrams");
  // Count() is one past the last index, and -2 lies below the -1 that means no choice.
  for (const int32_t bad : {samples.Count(), -2}) {
    // A valid choice is made again each time round, because the bad index before it left -1 and a
    // second refusal wouldn't show.
    samples.SetItemIndex(2);
    samples.SetItemIndex(bad);
    EXPECT_EQ(samples.ItemIndex(), -1) << bad;
    EXPECT_EQ(samples.CurrentTitle(), "Pangrams") << bad;
  }
  samples.SetCurrentTitle("Free");
  // Choosing nothing leaves the current title alone, so a title typed freely survives.
  samples.SetItemIndex(-1);
  EXPECT_EQ(samples.CurrentTitle(), "Free");
  TTextSamples copy;
  copy.Assign(samples);
  // Equal saved bytes cover the list, the chosen index and the current title and text at once.
  EXPECT_EQ(SavedBytes(copy), SavedBytes(samples));
}

// Cut or damaged files: what was read before the damage stays; no length
// or count is trusted beyond the bytes there are.
TEST(TextSamples, ADamagedFileGivesWhatWasReadBeforeTheDamage) {
  TTextSamples three;
  AddSample(three, "A", {"a"});
  AddSample(three, "B", {"b"});
  AddSample(three, "C", {"c"});
  three.SetItemIndex(2);
  const std::vector<uint8_t> whole = SavedBytes(three);
  // The last sample takes 12 bytes: a 2-byte length and "C", then a 2-byte length and 6 bytes for
  // "c" CR LF. Cutting here leaves a count of 3 with two whole samples behind it.
  const size_t lastSample = whole.size() - (2 + 2) - (2 + 6);
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Fails;
    int32_t Samples;
    int32_t ItemIndex;
  };
  // A sample counts only when it was read whole, so a cut in the last text drops that sample,
  // title included. The index is kept only if it points at a sample that was read: 2 becomes -1
  // when two are left, but 0 stays when one of the claimed 65535 arrived. An index out of range is
  // no failure by itself.
  const TCase cases[] = {
      {"whole", whole, false, 3, 2},
      {"count 3, two samples there", std::vector<uint8_t>(whole.begin(), whole.begin() + lastSample), true, 2, -1},
      {"cut inside the last text", std::vector<uint8_t>(whole.begin(), whole.end() - 1), true, 2, -1},
      {"cut inside the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 5), true, 0, -1},
      {"empty", {}, true, 0, -1},
      {"a title longer than the file", Hex("0001 0000 FFFE 0041"), true, 0, -1},
      {"65535 samples in a short file", Hex("0001 0000 0000 0000 FFFF 0002 0041 0000"), true, 1, 0},
      {"a chosen index past the samples", Hex("0001 0007 0000 0000 0000"), false, 0, -1},
      {"a negative chosen index in a cut file", Hex("0001 FF0C 0000 0000 0002 0002 0041 0000"), true, 1, -1},
  };
  for (const TCase& c : cases) {
    bool failed = false;
    const TTextSamples read = LoadedFrom(c.Bytes, failed);
    EXPECT_EQ(failed, c.Fails) << c.Name;
    EXPECT_EQ(read.Count(), c.Samples) << c.Name;
    EXPECT_EQ(read.ItemIndex(), c.ItemIndex) << c.Name;
  }
  // Through the file: an error is no failure, what was read is there.
  const std::string folder = test::MakeScratchFolder("textsamples-damaged");
  test::WriteFileBytes(folder + "/cut.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + lastSample));
  TTextSamples fromFile;
  // Unlike the stream form, loading from a file doesn't pass the read error on: a cut file still
  // gives true with its two samples.
  EXPECT_TRUE(fromFile.LoadFromFile(folder + "/cut.dat"));
  EXPECT_EQ(fromFile.Count(), 2);
  EXPECT_FALSE(fromFile.LoadFromFile(folder + "/missing.dat"));
  test::WriteFileBytes(folder + "/empty.dat", {});
  // An empty file gives false, and the two samples loaded before are gone afterwards.
  EXPECT_FALSE(fromFile.LoadFromFile(folder + "/empty.dat"));
  EXPECT_EQ(fromFile.Count(), 0);
}

TEST(TextSamples, WhatDoesNotFitTheFileIsRefusedBeforeSaving) {
  const std::string folder = test::MakeScratchFolder("textsamples-limits");
  const std::string file = folder + "/TextSamples.dat";
  // The old content is there to show, at the end, that a refused save leaves an existing file as
  // it was.
  test::WriteFileText(file, "old");
  std::string error;
  {
    // 32767 UTF-16 units fit: 32765 characters, CR and LF.
    TTextSamples fits;
    // 32767 units are 65534 bytes, which still fits a 16-bit length.
    AddSample(fits, "Long", {std::string(32765, 'x')});
    EXPECT_TRUE(fits.CheckFitsFile().empty()) << fits.CheckFitsFile();
  }
  TTextSamples longText;
  // One character more makes 32768 units with CR and LF, or 65536 bytes, one above what the length
  // can hold.
  AddSample(longText, "Long", {std::string(32766, 'x')});
  EXPECT_FALSE(longText.SaveToFile(file, error));
  EXPECT_NE(error.find("The text sample \"Long\" has 32768 characters"), std::string::npos) << error;
  EXPECT_NE(error.find(file), std::string::npos) << error;
  TTextSamples longTitle;
  // A title gets no CR LF, so it takes 32768 characters of its own to pass the limit.
  longTitle.SetCurrentTitle(std::string(32768, 't'));
  EXPECT_FALSE(longTitle.SaveToFile(file, error));
  EXPECT_NE(error.find("The title of the current text"), std::string::npos) << error;
  TTextSamples many;
  // The count is a 16-bit field too, and 65536 would wrap to 0.
  for (int i = 0; i < 65536; ++i) AddSample(many, "s", {});
  EXPECT_FALSE(many.SaveToFile(file, error));
  EXPECT_NE(error.find("There are 65536 text samples"), std::string::npos) << error;
  TMemoryStream refused;
  // The stream form throws where the file form returns false with a message. The size of 0 shows
  // that the check comes before the first byte is written.
  EXPECT_THROW(many.SaveToStream(refused), ETextSamplesError);
  EXPECT_EQ(refused.Size(), 0);
  EXPECT_EQ(test::ReadFileText(file), "old");
  // A folder that is not there: the reason, and no file.
  TTextSamples fine;
  // The built-in samples fit the format, so only the missing folder can make this save fail.
  fine.RebuildTextSamples();
  EXPECT_FALSE(fine.SaveToFile(folder + "/no/such/folder/TextSamples.dat", error));
  EXPECT_NE(error.find("could not be saved"), std::string::npos) << error;
}

}  // namespace
}  // namespace vf
