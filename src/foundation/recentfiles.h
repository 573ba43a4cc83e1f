// The recent files: the fonts and projects the user opened last, most recent
// first, for the recent-file menus and the welcome dialog. A font is kept with
// its member index inside a collection. The settings store them in the binary
// form below as Base64 text.
//
// Binary form (little-endian): the projects list, then the fonts list, each a
// 64-bit count and per entry the file name (its UTF-8 byte length as a 7-bit
// encoded integer, then the bytes) and the font index as a signed 32-bit value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stream.h"

namespace vf {

struct TRecentFile {
  std::string FileName;
  int32_t FontIndex = 0;
};

class TRecentFileList {
public:
  explicit TRecentFileList(int32_t aMax = 0) : fMax(aMax) {}

  // Moves the entry of exactly this name and index to the front, or inserts
  // a new one there (and trims); returns the first entry.
  TRecentFile& Force(const std::string& aFileName, int32_t aFontIndex);
  void Remove(const std::string& aFileName, int32_t aFontIndex);
  int32_t Max() const { return fMax; }
  void SetMax(int32_t aValue);
  size_t Count() const { return fItems.size(); }
  const TRecentFile& operator[](size_t aIndex) const { return *fItems[aIndex]; }
  void Clear() { fItems.clear(); }

  // Appends the stored entries after the present ones, then trims.
  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream) const;

private:
  void Trim();

  std::vector<std::unique_ptr<TRecentFile>> fItems;
  int32_t fMax;
};

class TRecentFiles {
public:
  TRecentFiles() = default;
  TRecentFileList& Fonts() { return fFonts; }
  TRecentFileList& Projects() { return fProjects; }
  void Clear();
  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream) const;

private:
  TRecentFileList fFonts{26};
  TRecentFileList fProjects{10};
};

}  // namespace vf
