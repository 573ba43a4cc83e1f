/*
 * Keeps a list of named texts together with a separately held current title and text, and moves
 * them to and from a binary stream. Choosing a sample copies it into the current pair, so later
 * edits of that pair don't touch the sample. Saving first checks that everything fits, then builds
 * the bytes in memory before the file is replaced. Loading goes through the same fields in the
 * same order, so SaveToStream and LoadFromStream must change together.
 */
#include "tools/textsamples.h"

#include <algorithm>
#include <exception>

#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace vf {

namespace {

constexpr uint16_t kTextSamplesVersion = 1;

// Both ends are included, and code points in aSkip are left out.
std::string SampleCodePoints(char32_t aFirst, char32_t aLast, std::initializer_list<char32_t> aSkip = {}) {
  std::string text;
  for (char32_t c = aFirst; c <= aLast; ++c)
    if (std::find(aSkip.begin(), aSkip.end(), c) == aSkip.end()) AppendUtf8(text, c);
  return text;
}

// The file's limits count UTF-16 units, not UTF-8 bytes: U+00E9 is two bytes but one unit, and a
// character above U+FFFF is four bytes but two units.
size_t SampleUtf16Units(const std::string& aText) { return Utf8ToUtf16(aText).size(); }

// A string of the file: the byte count, then UTF-16BE. The caller checked
// that it fits.
void WriteSampleString(TStream& aStream, const std::string& aText) {
  const std::u16string units = Utf8ToUtf16(aText);
  // The count is in bytes and has 16 bits: 32767 units give 65534, while 32768 would wrap to 0.
  WriteBigEndianWord(aStream, static_cast<uint16_t>(units.size() * 2));
  for (const char16_t unit : units) WriteBigEndianWord(aStream, unit);
}

// ReadBigEndianUnicodeChars checks the count against what remains first.
std::string ReadSampleString(TStream& aStream) { return ReadBigEndianUnicodeString(aStream); }

// Line ends inside a stored line also split it, so such a line comes back as several.
std::vector<std::string> ReadSampleText(TStream& aStream) { return SplitTextLines(ReadSampleString(aStream)); }

}  // namespace

void TTextSample::Assign(const TTextSample& aSource) {
  Title = aSource.Title;
  Text = aSource.Text;
}

// The list takes ownership. The sample must not be null, since copying and saving dereference
// every item.
int32_t TTextSamples::Add(std::unique_ptr<TTextSample> aSample) {
  fItems.push_back(std::move(aSample));
  return Count() - 1;
}

// aIndex must name an existing sample; it isn't checked here.
void TTextSamples::Delete(int32_t aIndex) { fItems.erase(fItems.begin() + aIndex); }

// Indexes out of range leave the list unchanged. aTo is the sample's final position, counted after
// its removal: with A B C D, Move(0, 2) gives B C A D.
void TTextSamples::Move(int32_t aFrom, int32_t aTo) {
  if (aFrom == aTo || aFrom < 0 || aTo < 0 || aFrom >= Count() || aTo >= Count()) return;
  std::unique_ptr<TTextSample> moved = std::move(fItems[static_cast<size_t>(aFrom)]);
  fItems.erase(fItems.begin() + aFrom);
  fItems.insert(fItems.begin() + aTo, std::move(moved));
}

void TTextSamples::Clear() { fItems.clear(); }

void TTextSamples::Assign(const TTextSamples& aSource) {
  // Without this test, Clear would empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  fItemIndex = aSource.fItemIndex;
  fCurrentTitle = aSource.fCurrentTitle;
  fCurrentText = aSource.fCurrentText;
  for (const auto& sample : aSource.fItems) {
    auto copy = std::make_unique<TTextSample>();
    copy->Assign(*sample);
    fItems.push_back(std::move(copy));
  }
}

void TTextSamples::SetItemIndex(int32_t aValue) {
  // An index out of range leaves the current title and text alone, just as -1 does.
  if (aValue < -1 || aValue >= Count()) {
    fItemIndex = -1;
    return;
  }
  fItemIndex = aValue;
  if (aValue >= 0) {
    fCurrentTitle = fItems[static_cast<size_t>(aValue)]->Title;
    fCurrentText = fItems[static_cast<size_t>(aValue)]->Text;
  }
}

std::string TTextSamples::LinesToText(const std::vector<std::string>& aLines) {
  std::string text;
  // The last line gets its CR LF too, so one empty line gives two characters and no lines give an
  // empty string.
  for (const std::string& line : aLines) text += line + "\r\n";
  return text;
}

bool TTextSamples::LoadFromFile(const std::string& aFileName) {
  // A missing file returns here, before the list is touched.
  if (aFileName.empty() || !FileExists(aFileName)) return false;
  try {
    TMemoryStream stream;
    stream.LoadFromFile(aFileName);
    LoadFromStream(stream);
  } catch (const std::exception&) {
    // What was read before the damage stays.
  }
  // Success is judged by what is now held, not by whether reading failed: a file cut off right
  // after a non-empty current title still counts as loaded.
  return Count() > 0 || !fCurrentTitle.empty() || !fCurrentText.empty();
}

void TTextSamples::LoadFromStream(TStream& aStream) {
  Clear();
  fItemIndex = -1;
  fCurrentTitle.clear();
  fCurrentText.clear();
  ReadBigEndianWord(aStream);  // the version
  // Held back until the samples are in, because its range depends on how many could be read.
  const int32_t itemIndex = ReadBigEndianSmallInt(aStream);
  fCurrentTitle = ReadSampleString(aStream);
  fCurrentText = ReadSampleText(aStream);
  const uint16_t count = ReadBigEndianWord(aStream);
  // A chosen index that names none of the samples read chooses none.
  auto chooseRead = [&] { fItemIndex = itemIndex >= -1 && itemIndex < Count() ? itemIndex : -1; };
  try {
    for (uint16_t i = 0; i < count; ++i) {
      auto sample = std::make_unique<TTextSample>();
      sample->Title = ReadSampleString(aStream);
      sample->Text = ReadSampleText(aStream);
      // Added only once both strings are read, so a sample cut off in its text is dropped whole.
      fItems.push_back(std::move(sample));
    }
  } catch (...) {
    // With index 4 stored and damage in the fourth sample, three samples remain and the choice
    // becomes -1. The error still goes on to the caller.
    chooseRead();
    throw;
  }
  // Sets the index directly: SetItemIndex would overwrite the current title and text just read
  // with those of the sample, losing a free edit.
  chooseRead();
}

// Reports the first problem found: the number of samples, then the current title and text, then
// each sample in order.
std::string TTextSamples::CheckFitsFile() const {
  if (fItems.size() > cMaxSamples)
    return Format("There are %d text samples; the text samples file holds at most %d.",
                  {static_cast<int64_t>(fItems.size()), static_cast<int64_t>(cMaxSamples)});
  auto check = [](const std::string& aText, const std::string& aWhat) -> std::string {
    const size_t units = SampleUtf16Units(aText);
    if (units <= cMaxStringUnits) return {};
    return Format("%s has %d characters; a text sample holds at most %d.",
                  {aWhat, static_cast<int64_t>(units), static_cast<int64_t>(cMaxStringUnits)});
  };
  std::string problem = check(fCurrentTitle, "The title of the current text");
  // Texts are measured in their stored form, where each line costs two extra units: a single line
  // of 32765 units just fits, one of 32766 doesn't.
  if (problem.empty()) problem = check(LinesToText(fCurrentText), "The current text");
  for (const auto& sample : fItems) {
    if (!problem.empty()) break;
    problem = check(sample->Title, Format("The title of the text sample \"%s\"", {sample->Title.substr(0, 40)}));
    if (problem.empty())
      problem = check(LinesToText(sample->Text), Format("The text sample \"%s\"", {sample->Title.substr(0, 40)}));
  }
  return problem;
}

void TTextSamples::SaveToStream(TStream& aStream) const {
  // Checked before the first write, so a refused list leaves the stream as it was. The narrowing
  // casts for the string lengths and the sample count below rely on it.
  if (const std::string problem = CheckFitsFile(); !problem.empty()) throw ETextSamplesError(problem);
  WriteBigEndianWord(aStream, kTextSamplesVersion);
  // The field is a signed 16-bit number, so the index is limited before the cast; 32768 would
  // otherwise wrap to -32768.
  WriteBigEndianSmallInt(aStream, static_cast<int16_t>(std::clamp<int32_t>(fItemIndex, -1, 0x7FFF)));
  WriteSampleString(aStream, fCurrentTitle);
  WriteSampleString(aStream, LinesToText(fCurrentText));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(fItems.size()));
  for (const auto& sample : fItems) {
    WriteSampleString(aStream, sample->Title);
    WriteSampleString(aStream, LinesToText(sample->Text));
  }
}

bool TTextSamples::SaveToFile(const std::string& aFileName, std::string& aError) const {
  aError.clear();
  try {
    // The whole content is built in memory first, so a list that doesn't fit never reaches the
    // file.
    TMemoryStream stream;
    SaveToStream(stream);
    WriteFileReplacing(aFileName,
                       std::string_view(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())),
                       0600);
    return true;
  } catch (const ETextSamplesError& e) {
    aError = Format("The text samples were not saved to %s: %s", {aFileName, e.what()});
  } catch (const std::exception& e) {
    aError = Format("The text samples could not be saved to %s: %s", {aFileName, e.what()});
  }
  return false;
}

// Replaces whatever the list held, and the current title and text with it.
void TTextSamples::RebuildTextSamples() {
  Clear();
  auto add = [this](const char* aTitle, std::vector<std::string> aLines) {
    auto sample = std::make_unique<TTextSample>();
    sample->Title = aTitle;
    sample->Text = std::move(aLines);
    fItems.push_back(std::move(sample));
  };
  // The skipped signs U+00A9 and U+00AE already stand in the third line; U+00AD is the soft
  // hyphen, normally invisible.
  add("Default", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789!\"#$%&<=>?@\u00A9\u00AE",
                  "*+-~:;[],.'^_`(){}/|\\", SampleCodePoints(0xC0, 0xDF),
                  SampleCodePoints(0xE0, 0xFF), SampleCodePoints(0xA1, 0xBF, {0xA9, 0xAD, 0xAE}),
                  "\u02C6\u2013\u2014\u2018\u2019\u201A\u201C\u201D\u201E\u2020\u2021\u2022\u2026\u2039\u203A\u20AC"
                  "\u2122"});
  add("Lorem Ipsum",
      {"Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut labore et "
       "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
       "ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu "
       "fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt "
       "mollit anim id est laborum."});
  add("Pangrams", {"The quick brown fox jumps over the lazy dog.", "Jackdaws love my big sphinx of quartz.",
                   "Cozy lummox gives smart squid who asks for job pen.",
                   "How razorback-jumping frogs can level six piqued gymnasts!",
                   "Pack my box with five dozen liquor jugs."});
  add("From Any to Zanily",
      {"Any Bloke Can Define Eternity Formally Given a Humongous Identity Juxtaposed with Klutzy  Libations "
       "Meritoriously Notarized Openly in Portentous yet Quizzically Rambunctious Stupefying Tantrums Undulating "
       "Visually While Xylophones Yammer Zanily."});
  // The skipped values 0x38B, 0x38D and 0x3A2 are unassigned in Unicode.
  add("Greek", {SampleCodePoints(0x37E, 0x37E) + SampleCodePoints(0x384, 0x393, {0x38B, 0x38D}), SampleCodePoints(0x394, 0x3A3, {0x3A2}),
                SampleCodePoints(0x3A4, 0x3B3), SampleCodePoints(0x3B4, 0x3C3), SampleCodePoints(0x3C4, 0x3CE)});
  add("Geometric Shapes", {SampleCodePoints(0x25A0, 0x25E6)});
  // Must come after the samples are added: on an empty list, index 0 is out of range and would
  // choose none.
  SetItemIndex(0);
}

std::string TextSamplesFileName() {
  std::string path;
  // The empty result can go straight to LoadFromFile, which answers false for it.
  if (!TSystemUtils::GetDataPath("", TTextSamples::cFileName, false, path)) return {};
  return path;
}

}  // namespace vf
