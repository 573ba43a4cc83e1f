// TTrueTypeCollection: the members of a font collection file (.ttc, .otc) as
// font information items, one per member in member order, for the
// installed-font list; TTrueTypeCollectionFont reads one member's directory
// and its name and OS/2 tables. Only the directories and those two tables are
// read; a directory entry outside the file raises FontException "This is not
// a valid font file.".
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fontinfo.h"
#include "sfnt/fonttables.h"

namespace vf {

class TStream;
class TTableName;
class TTableOS_2;

class TTrueTypeCollectionFont : public TObjectEx {
public:
  // Reads the member whose offset table starts at the stream's position and
  // appends one info item for it to aList.
  void ExtractFontNameFromStream(TStream& fsFont, TGeneralFontInfoList& aList);

  int NumberOfTables() const { return fNumberOfTables; }
  TTableName* FontTableName() const;
  TTableOS_2* FontTableOS_2() const;
  bool TrueTypeBasedOutlines() const { return fTrueTypeBasedOutlines; }

  TExceptionClass ExceptionClass() const override;

  uint32_t FVersion = 0;
  TFontTables FontTables;

private:
  int fNumberOfTables = 0;
  bool fTrueTypeBasedOutlines = false;
};

class TTrueTypeCollection : public TObjectEx {
public:
  // A file of at least 200 bytes with the tag 'ttcf', version 1.0 or 2.0 and
  // every member offset inside the file; aNumFonts is the member count once
  // the header was read. Never raises.
  static bool IsValidTrueTypeCollection(const std::string& aFilename, int& aNumFonts);

  // Fills TheGeneralFontInfoList with one item per member. A header of another
  // tag or version leaves the list empty; a member that cannot be read raises
  // and the list keeps the members read before it. Every item's registry name
  // is the members' full names joined by " & ", then " (TrueType)".
  void ExtractFontInfoFromFile(const std::string& aFilename);
  void ExtractFontInfoFromStream(TStream& fsFont);

  int64_t FontDataSize() const { return fFontDataSize; }

  TExceptionClass ExceptionClass() const override;

  TGeneralFontInfoList TheGeneralFontInfoList;

private:
  int64_t fFontDataSize = 0;
};

}  // namespace vf
