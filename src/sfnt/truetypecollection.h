// TTrueTypeCollection: the members of a font collection file (.ttc, .otc) as
// font information items, one per member in member order, for the
// installed-font list and the extraction of members as single fonts.
// TTrueTypeCollectionFont reads one member: its directory with the name and
// OS/2 tables for the listing, or all its tables (head and name parsed, the
// others kept as bytes) to write it as a font of its own. A directory entry
// outside the file raises FontException "This is not a valid font file.".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fontdata/fontinfo.h"
#include "sfnt/exportoptions.h"
#include "sfnt/fonttables.h"

namespace vf {

class TProgressThreadEx;
class TStream;
class TTableHead;
class TTableName;
class TTableOS_2;

class TTrueTypeCollectionFont : public TObjectEx {
public:
  // Reads the member whose offset table starts at the stream's position and
  // appends one info item for it to aList.
  void ExtractFontNameFromStream(TStream& fsFont, TGeneralFontInfoList& aList);
  // The bytes of the name and OS/2 tables the last listing read.
  int64_t NameBytesRead() const { return fNameBytesRead; }
  // Reads the member at the stream's position with all its tables.
  void LoadFromStream(TStream& fsFont);
  // Writes the member as a single font at the stream's position: its tables
  // in the preferred desktop order, its own directory and checksums.
  void SaveToStream(TStream& sTrueTypeFont);
  // Through a temporary file beside the target, renamed over it.
  void SaveToFile(const std::string& Filename);

  int NumberOfTables() const { return fNumberOfTables; }
  TTableHead* FontTableHead() const;
  TTableName* FontTableName() const;
  TTableOS_2* FontTableOS_2() const;
  bool TrueTypeBasedOutlines() const { return fTrueTypeBasedOutlines; }

  TExceptionClass ExceptionClass() const override;

  uint32_t FVersion = 0;
  TFontTables FontTables;

private:
  // Clears the tables and walks the member's directory at the stream's
  // position, each entry checked against the end of the stream.
  void ReadDirectory(TStream& fsFont,
                     const std::function<void(const TTag&, uint32_t aOffset, uint32_t aLength)>& aEntry);
  int fNumberOfTables = 0;
  int64_t fNameBytesRead = 0;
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
  // is the members' full names joined by " & ", then " (TrueType)"; the
  // joined names stop at a member's end before 4 KiB. The name and OS/2
  // tables the members read may come to eight times the file's bytes plus
  // 1 MiB; a collection whose members read more (by sharing tables) raises.
  void ExtractFontInfoFromFile(const std::string& aFilename);
  void ExtractFontInfoFromStream(TStream& fsFont);

  // Writes every member whose info item is Selected as aDestFolder +
  // aDestPrefixFilename + member index + ".ttf" (whatever the member's
  // outlines), an existing file treated as ExistingFiles says. Stops between
  // members when CallingThread is asked to terminate. A member that cannot
  // be read raises FontException; from a file, its message begins "Cannot
  // open file <aFilename>. ".
  void SaveExtractedTrueTypeFontsToFileFromFile(const std::string& aFilename, const std::string& aDestFolder,
                                                const std::string& aDestPrefixFilename);
  void SaveExtractedTrueTypeFontsToFileFromStream(TStream& fsFont, const std::string& aDestFolder,
                                                  const std::string& aDestPrefixFilename);

  int64_t FontDataSize() const { return fFontDataSize; }

  TExceptionClass ExceptionClass() const override;

  TGeneralFontInfoList TheGeneralFontInfoList;
  TProgressThreadEx* CallingThread = nullptr;
  std::function<void(TObjectEx* aSender, const std::string& aText, int aPercentage)> OnProgress;
  TExistingFileAction ExistingFiles = TExistingFileAction::efaForceUnique;
  // Whether a file is an installed font (which efaRenameExisting refuses to
  // move); by default the fonts of fontconfig's folders.
  std::function<bool(const std::string& aFileName)> IsInstalledFont;

private:
  bool Terminated() const;
  int64_t fFontDataSize = 0;
};

}  // namespace vf
