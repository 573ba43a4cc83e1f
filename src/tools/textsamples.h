// The named text samples of the font test window, the one chosen, and the
// title and text the window shows (which may be a free edit that matches no
// sample). They are kept per user in "TextSamples.dat":
//
//   uint16  version (1; ignored when read)
//   int16   item index (-1: none)
//   string  current title
//   string  current text
//   uint16  number of samples
//   then per sample: string title, string text
//
// all big-endian; a string is a uint16 byte count (twice its UTF-16 units)
// and that many bytes of UTF-16BE, and a text is its lines, each followed by
// CR LF (read back split at CR LF, CR or LF). So a string holds at most 32767
// UTF-16 units and the file at most 65535 samples; a list that does not fit
// is refused before anything is written.
//
// Reading checks every length against the bytes that remain before it reads
// or allocates, so its work and memory stay within a small multiple of the
// file. A truncated or damaged file leaves the list as far as it was read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"

namespace vf {

class TStream;

// A list of text samples that does not fit the file.
class ETextSamplesError : public Exception { using Exception::Exception; };

class TTextSample {
public:
  void Assign(const TTextSample& aSource);

  std::string Title;
  std::vector<std::string> Text;  // the sample's lines
};

class TTextSamples {
public:
  static constexpr const char* cFileName = "TextSamples.dat";
  // The limits of the file format.
  static constexpr size_t cMaxStringUnits = 0x7FFF;
  static constexpr size_t cMaxSamples = 0xFFFF;

  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TTextSample& GetTextSample(int32_t aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  // Appends the sample and returns its index.
  int32_t Add(std::unique_ptr<TTextSample> aSample);
  // Removes the sample; the chosen index is left as it is.
  void Delete(int32_t aIndex);
  // Moves the sample at aFrom to position aTo; the chosen index is left as
  // it is.
  void Move(int32_t aFrom, int32_t aTo);
  void Clear();
  // The chosen index, the current title and text, and a copy of every sample.
  void Assign(const TTextSamples& aSource);

  int32_t ItemIndex() const { return fItemIndex; }
  // Below -1 or not below the count: -1. A sample's index copies its title
  // and text into the current ones; -1 leaves them as they are.
  void SetItemIndex(int32_t aValue);
  const std::string& CurrentTitle() const { return fCurrentTitle; }
  void SetCurrentTitle(const std::string& aValue) { fCurrentTitle = aValue; }
  const std::vector<std::string>& CurrentText() const { return fCurrentText; }
  void SetCurrentText(const std::vector<std::string>& aValue) { fCurrentText = aValue; }

  // Reads the file when it exists; an unreadable or damaged file leaves the
  // list as far as it was read. False when nothing could be read.
  bool LoadFromFile(const std::string& aFileName);
  // Clears the list and reads the format from the stream's position;
  // samples are read until the count is reached. Raises EReadError where the
  // stream ends early (what was read stays).
  void LoadFromStream(TStream& aStream);
  // Writes the file, replacing the old one only once the new one is
  // complete. False with aError set when the list does not fit the format or
  // the file cannot be written.
  bool SaveToFile(const std::string& aFileName, std::string& aError) const;
  // Raises ETextSamplesError, before writing anything, when the list does not
  // fit the format.
  void SaveToStream(TStream& aStream) const;
  // Empty when the list fits the format, else why not.
  std::string CheckFitsFile() const;
  // The built-in samples, the first one chosen.
  void RebuildTextSamples();

  // A text as the file holds it: every line followed by CR LF.
  static std::string LinesToText(const std::vector<std::string>& aLines);

private:
  std::vector<std::unique_ptr<TTextSample>> fItems;
  int32_t fItemIndex = -1;
  std::string fCurrentTitle;
  std::vector<std::string> fCurrentText;
};

// Where the test window keeps the samples ("TextSamples.dat" in the per-user
// settings folder); empty when there is no such folder.
std::string TextSamplesFileName();

}  // namespace vf
