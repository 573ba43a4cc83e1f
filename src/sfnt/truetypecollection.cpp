/*
 * Lists the fonts inside a TrueType collection and writes chosen ones out as separate font files.
 * Listing reads only the naming data of each member and adds one item per member; the caller then
 * marks items as selected, and extraction loads those members in full and saves them. Item i
 * stands for member i, so the list must be filled from the same collection first and must keep its
 * order. Both paths read a member's directory through one shared routine, which hands each checked
 * table record to a callback.
 */
#include "sfnt/truetypecollection.h"

#include "fontdata/namingtable.h"
#include "foundation/progressthread.h"
#include "platform/files.h"
#include "sfnt/installedfonts.h"
#include "sfnt/metrictables.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/sfntwriter.h"
#include "fontdata/streamprimitives.h"
#include "foundation/substream.h"
#include "sfnt/collectionheader.h"
#include "sfnt/infoexchange.h"
#include "sfnt/os2table.h"

namespace vf {

namespace {

constexpr uint32_t kTTCTag = 0x74746366;  // 'ttcf'
const char* const kNotAFontCollection = "This is not a valid font file.";
const char* const kCannotReadCollection = "Cannot open file %s. %s";

// Versions 1.0 and 2.0, with the major number in the upper 16 bits.
bool IsKnownVersion(uint32_t aVersion) { return aVersion == 0x00010000 || aVersion == 0x00020000; }

// The members' names joined for the registry stop short of this length (at
// a member's end), so that the name every member carries does not grow with
// the square of the member count.
constexpr size_t kMaxRegistryNameSize = 4096;
// The name and OS/2 tables the members read, all together: at most this many
// times the file's bytes, plus the allowance below. Members may share
// tables, but a collection that lists one thousands of times names nothing
// new, and would cost the square of its size in work and in names kept.
constexpr int64_t kMaxNameBytesRatio = 8;
// A 1 MiB file may thus have 9 MiB of name data read; the fixed part keeps small collections from
// hitting the limit.
constexpr int64_t kNameBytesAllowance = 1 << 20;

}  // namespace

// --- one member

TExceptionClass TTrueTypeCollectionFont::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// Gives nullptr when the table is absent, and also when it did not parse and was kept as a
// TTableUnknown.
TTableHead* TTrueTypeCollectionFont::FontTableHead() const {
  return dynamic_cast<TTableHead*>(FontTables.TableByName(TTag("head")));
}

TTableName* TTrueTypeCollectionFont::FontTableName() const {
  return dynamic_cast<TTableName*>(FontTables.TableByName(TTag("name")));
}

// Set only by ExtractFontNameFromStream. LoadFromStream keeps this table as raw bytes, so the
// result is nullptr after it.
TTableOS_2* TTrueTypeCollectionFont::FontTableOS_2() const {
  return dynamic_cast<TTableOS_2*>(FontTables.TableByName(TTag("OS/2")));
}

// The stream must stand at the member's own header. Calls aEntry once per record, in directory
// order and with repeated tags included, so the callback decides what a duplicate means.
void TTrueTypeCollectionFont::ReadDirectory(
    TStream& fsFont, const std::function<void(const TTag&, uint32_t aOffset, uint32_t aLength)>& aEntry) {
  // Drops what an earlier read left, so one object can be used again.
  FontTables.Clear();
  fTrueTypeBasedOutlines = false;
  const int64_t size = fsFont.Size();
  const int64_t start = fsFont.Position();
  if (start + 12 > size) RaiseError(kNotAFontCollection);
  FVersion = ReadBigEndianCardinal(fsFont);
  fNumberOfTables = ReadBigEndianWord(fsFont);
  if (start + 12 + 16 * int64_t{fNumberOfTables} > size) RaiseError(kNotAFontCollection);
  for (int i = 0; i < fNumberOfTables; ++i) {
    // The callback is free to move the stream, so each record is sought from the saved start.
    fsFont.SetPosition(start + 12 + 16 * int64_t{i});
    const TTag tag = TTag::FromCardinal(ReadBigEndianCardinal(fsFont));
    ReadBigEndianCardinal(fsFont);  // checksum
    const uint32_t offset = ReadBigEndianCardinal(fsFont);
    const uint32_t length = ReadBigEndianCardinal(fsFont);
    // Table offsets count from the start of the file, not of the member, which is what lets
    // members share tables. The 64-bit sum cannot wrap, and callbacks can rely on the range lying
    // inside the stream.
    if (int64_t{offset} + length > size) RaiseError(kNotAFontCollection);
    aEntry(tag, offset, length);
  }
}

// Reads just enough to describe the member: whether it has a "glyf" table, and its first "name"
// and "OS/2" tables. FontTables is not fit for saving afterwards.
void TTrueTypeCollectionFont::ExtractFontNameFromStream(TStream& fsFont, TGeneralFontInfoList& aList) {
  fNameBytesRead = 0;
  ReadDirectory(fsFont, [&](const TTag& tag, uint32_t offset, uint32_t length) {
    if (tag == TTag("glyf")) {
      fTrueTypeBasedOutlines = true;
    } else if ((tag == TTag("name") || tag == TTag("OS/2")) && !FontTables.TableByName(tag)) {
      // Counts the bytes the directory states, which the caller adds up against its budget.
      fNameBytesRead += length;
      // Read in one piece: the table readers ask for a few bytes at a time.
      std::vector<uint8_t> bytes(length);
      fsFont.SetPosition(offset);
      if (length > 0) fsFont.ReadBuffer(bytes.data(), length);
      // The window only views the buffer, so the table has to be parsed before this callback
      // returns.
      TReadOnlyMemoryStream window(bytes.data(), length);
      if (tag == TTag("name")) {
        auto name = std::make_unique<TTableName>();
        ReadTableData(tag, [&] { name->LoadFromStreamLight(window); });
        FontTables.Add(std::move(name));
      } else {
        auto os2 = std::make_unique<TTableOS_2>();
        os2->LoadFromStream(window);
        FontTables.Add(std::move(os2));
      }
    }
  });
  // Added after the directory has been read, so a member that raises adds no item. One without any
  // names still gets its item, which keeps the list in step with the member numbers.
  TGeneralFontInfoItem& item = aList.Add();
  item.FVFontType =
      fTrueTypeBasedOutlines ? TFontDataType::fdtTrueTypeCollectionTT : TFontDataType::fdtTrueTypeCollectionCFF;
  if (const TTableName* name = FontTableName()) name->AddFontNameInfo(item, -1, -1);
  if (const TTableOS_2* os2 = FontTableOS_2()) AddGeneralFontInfo(*os2, item);
}

namespace {

}  // namespace

// Takes over every table of the member so that it can be written as a font of its own. All but
// "head" and "name" are kept as bytes.
void TTrueTypeCollectionFont::LoadFromStream(TStream& fsFont) {
  ReadDirectory(fsFont, [&](const TTag& tag, uint32_t offset, uint32_t length) {
    if (FontTables.TableByName(tag)) return;  // a repeated tag: the first one counts
    if (tag == TTag("glyf")) fTrueTypeBasedOutlines = true;
    std::unique_ptr<TFontTable> table;
    if (tag == TTag("head") || tag == TTag("name")) {
      // Parsed so that they are written anew; a table that does not parse
      // is kept as its bytes rather than written back empty.
      try {
        // Limits the parser to this table's bytes within the collection.
        TSubStream window(fsFont, offset, length);
        if (tag == TTag("head")) {
          auto head = std::make_unique<TTableHead>();
          ReadTableData(tag, [&] { head->LoadFromStream(window); });
          table = std::move(head);
        } else {
          auto name = std::make_unique<TTableName>();
          ReadTableData(tag, [&] { name->LoadFromStream(window); });
          table = std::move(name);
        }
      } catch (const std::exception&) {
        table.reset();
      }
    }
    if (!table) {
      auto raw = std::make_unique<TTableUnknown>(tag);
      // A failed parse may have left the stream anywhere, so the position is set again before the
      // raw copy.
      fsFont.SetPosition(offset);
      raw->CopyFrom(fsFont, length);
      table = std::move(raw);
    }
    FontTables.Add(std::move(table));
  });
}

void TTrueTypeCollectionFont::SaveToStream(TStream& sTrueTypeFont) {
  // The order a TrueType desktop font lays its tables out in.
  FontTables.InitialisePreferredTableOffsetOrder(sfnt::DefaultTableOffsetOrder(false));
  // Passes on the version read from the member's own header, so a font with CFF outlines keeps its
  // signature.
  WriteSfntFont(sTrueTypeFont, FontTables, FVersion);
}

// Builds the whole font in memory first, so an error while building it does not touch an existing
// file.
void TTrueTypeCollectionFont::SaveToFile(const std::string& Filename) {
  TMemoryStream stream;
  SaveToStream(stream);
  WriteFileReplacing(Filename, std::string_view(reinterpret_cast<const char*>(stream.Memory()),
                                                static_cast<size_t>(stream.Size())));
}

// --- the collection

TExceptionClass TTrueTypeCollection::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// Checks the header and the member offsets only, not the members themselves. A file that cannot be
// opened or read gives false, not an exception.
bool TTrueTypeCollection::IsValidTrueTypeCollection(const std::string& aFilename, int& aNumFonts) {
  try {
    TFileStream file(aFilename, TFileMode::fmOpenRead);
    const int64_t size = file.Size();
    if (size < 200) return false;
    if (ReadBigEndianCardinal(file) != kTTCTag) return false;
    if (!IsKnownVersion(ReadBigEndianCardinal(file))) return false;
    const uint32_t count = ReadBigEndianCardinal(file);
    // Set before the offsets are checked and left alone by the earlier exits, so use aNumFonts
    // only when the result is true.
    aNumFonts = static_cast<int>(std::min<uint32_t>(count, INT32_MAX));
    // Each member needs a 4-byte offset. Dividing the remaining size avoids an overflow and bounds
    // the loop by the file's real length.
    if (count > static_cast<uint64_t>(file.Remaining()) / 4) return false;
    for (uint32_t i = 0; i < count; ++i)
      if (ReadBigEndianCardinal(file) >= size) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TTrueTypeCollection::ExtractFontInfoFromFile(const std::string& aFilename) {
  TFileStream file(aFilename, TFileMode::fmOpenRead);
  ExtractFontInfoFromStream(file);
}

void TTrueTypeCollection::ExtractFontInfoFromStream(TStream& fsFont) {
  fFontDataSize = fsFont.Size();
  // Emptied first, so a stream that is no collection or has an unknown version ends in an empty
  // list without an exception.
  TheGeneralFontInfoList.Clear();
  if (!TFontCollectionHeader::IsCollection(fsFont)) return;
  TFontCollectionHeader header;
  header.LoadFromStream(fsFont);
  // Joins the two halves into one number: major 1 and minor 0 give 0x00010000.
  if (!IsKnownVersion(uint32_t{header.fMajorVersion} << 16 | header.fMinorVersion)) return;
  const int64_t budget = kMaxNameBytesRatio * fFontDataSize + kNameBytesAllowance;
  int64_t read = 0;
  for (int i = 0; i < header.Count(); ++i) {
    fsFont.SetPosition(header.Offset(i));
    TTrueTypeCollectionFont member;
    member.ExtractFontNameFromStream(fsFont, TheGeneralFontInfoList);
    read += member.NameBytesRead();
    // Tested after each member. One member reads at most one "name" and one "OS/2" table, so the
    // total can pass the budget by no more than those two.
    if (read > budget)
      RaiseError("The collection's %d fonts read their names more often than its %d bytes allow.",
                    {header.Count(), fFontDataSize});
  }
  std::string registryName;
  for (int i = 0; i < TheGeneralFontInfoList.Count(); ++i) {
    const std::string& name = TheGeneralFontInfoList.GetGeneralFontInfo(i).FullFontName();
    // The 3 is the length of " & ". The first name that does not fit ends the joining, even if a
    // later one is shorter.
    if (registryName.size() + 3 + name.size() > kMaxRegistryNameSize) break;
    if (i > 0) registryName += " & ";
    registryName += name;
  }
  // Added after the length test, so the result can be 11 characters longer than the limit. Members
  // "A" and "B" give "A & B (TrueType)".
  registryName += " (TrueType)";
  // Every member gets the same joined name, including those whose own name was left out of it.
  for (int i = 0; i < TheGeneralFontInfoList.Count(); ++i)
    TheGeneralFontInfoList.GetGeneralFontInfo(i).SetFontNameForRegistry(registryName);
}

// Without a calling thread the work cannot be cancelled.
bool TTrueTypeCollection::Terminated() const { return CallingThread != nullptr && CallingThread->Terminated(); }

void TTrueTypeCollection::SaveExtractedTrueTypeFontsToFileFromFile(const std::string& aFilename,
                                                                   const std::string& aDestFolder,
                                                                   const std::string& aDestPrefixFilename) {
  // Opened outside the try block, so a failure to open the file keeps its own message.
  TFileStream file(aFilename, TFileMode::fmOpenRead);
  try {
    SaveExtractedTrueTypeFontsToFileFromStream(file, aDestFolder, aDestPrefixFilename);
  } catch (const FontException& e) {
    // A damaged member: the message names the collection it came from.
    RaiseError(kCannotReadCollection, {aFilename, std::string(e.what())});
  }
}

void TTrueTypeCollection::SaveExtractedTrueTypeFontsToFileFromStream(TStream& fsFont, const std::string& aDestFolder,
                                                                     const std::string& aDestPrefixFilename) {
  fFontDataSize = fsFont.Size();
  std::string folder = aDestFolder;
  // An empty folder stays empty, which makes the target relative to the current directory and not
  // to the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  fsFont.SetPosition(0);
  if (!TFontCollectionHeader::IsCollection(fsFont)) return;
  TFontCollectionHeader header;
  header.LoadFromStream(fsFont);
  if (!IsKnownVersion(uint32_t{header.fMajorVersion} << 16 | header.fMinorVersion)) return;
  // Guards both index ranges below. If no list was extracted first, this is 0 and nothing is
  // written.
  const int members = std::min(header.Count(), TheGeneralFontInfoList.Count());
  int selected = 0;
  for (int i = 0; i < members; ++i)
    if (TheGeneralFontInfoList.GetGeneralFontInfo(i).Selected) ++selected;
  // Also keeps the division below from dividing by zero.
  if (selected == 0) return;
  // The share of one font in the percentage. With 3 selected the step is 33, so the second font
  // reports 33 + 11 = 44 and then 33 + 22 = 55. Above 100 fonts the step is 0 and only the base
  // moves.
  const int step = 100 / selected;
  int written = 0;
  const auto progress = [&](const std::string& aText, int aPercentage) {
    if (OnProgress) OnProgress(this, aText, aPercentage);
  };
  for (int i = 0; i < members; ++i) {
    const TGeneralFontInfoItem& item = TheGeneralFontInfoList.GetGeneralFontInfo(i);
    if (!item.Selected) continue;
    const int base = written * 100 / selected;
    progress("Extract font " + item.FullFontName(), base + step / 3);
    // Cancelling takes effect before loading and before saving, never within a file. Fonts already
    // written stay on disk.
    if (Terminated()) return;
    fsFont.SetPosition(header.Offset(i));
    // A fresh object for each font, so the tables of one member are freed before the next is
    // loaded.
    TTrueTypeCollectionFont member;
    member.LoadFromStream(fsFont);
    // Every member is named ".ttf", whatever its outlines.
    std::string target = folder + aDestPrefixFilename + std::to_string(i) + ".ttf";
    // Settles a clash with an existing file according to ExistingFiles; the installed fonts are
    // consulted through the caller's function if there is one, else through the registry. The
    // number in the name is the member's position in the collection, so unselected members leave
    // gaps.
    target = sfnt::ExistingFileTarget(target, ExistingFiles, IsInstalledFont ? IsInstalledFont : [](const std::string& aName) {
      return TInstalledFonts::InFontsRegistry(aName);
    });
    // With no slash, npos + 1 wraps to 0 and the whole name is shown.
    progress("Saving font file " + target.substr(target.find_last_of('/') + 1), base + step * 2 / 3);
    if (Terminated()) return;
    // An empty target means this font is skipped; it still counts as done for the progress.
    if (!target.empty()) member.SaveToFile(target);
    ++written;
  }
}

}  // namespace vf
