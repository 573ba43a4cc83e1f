/*
 * Holds glyph classes and glyph lists, and reads and writes them as OpenType ClassDef and Coverage
 * tables. Readers check each count against the bytes that remain, charge the work to the thread's
 * current TClassReadBudget, and leave out glyphs at or above the font's glyph count with a
 * warning. Writers build both table formats in memory and copy the shorter one to the target
 * stream. Range lists do the grouping for format 2: Assign joins consecutive glyphs, and
 * AssignRangeData stamps each range with its class or coverage index. Class 0 exists in every
 * TOTClassDef but is not written, because a glyph missing from the table belongs to it.
 */
#include "fontdata/classdefs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fontdata/classreadbudget.h"
#include "foundation/stream.h"

namespace vf {

// --- byte order

void SwapBuffer16(void* aBuffer, size_t aByteCount) {
  // Checked before the first swap, so a bad count leaves the buffer untouched.
  if (aByteCount % 2 != 0) throw Exception("Invalid swap count");
  auto* p = static_cast<uint8_t*>(aBuffer);
  for (size_t i = 0; i + 1 < aByteCount; i += 2) std::swap(p[i], p[i + 1]);
}

void SwapBuffer32(void* aBuffer, size_t aByteCount) {
  if (aByteCount % 4 != 0) throw Exception("Invalid swap count");
  auto* p = static_cast<uint8_t*>(aBuffer);
  // Reverses each group of four: 01 02 03 04 becomes 04 03 02 01.
  for (size_t i = 0; i + 3 < aByteCount; i += 4) {
    std::swap(p[i], p[i + 3]);
    std::swap(p[i + 1], p[i + 2]);
  }
}

// --- glyph lists

size_t TGlyphIdList::CheckIndex(int aIndex) const {
  // The test runs on the signed index; after the cast a negative one would be a huge position.
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException(SafeFormat("Argument out of range: index %d, count %d", {aIndex, Count()}));
  return static_cast<size_t>(aIndex);
}

void TGlyphIdList::Insert(int aIndex, GlyphID aId) {
  // An index equal to the count is allowed and appends, though CheckIndex would reject it.
  if (aIndex != Count()) CheckIndex(aIndex);
  fItems.insert(fItems.begin() + aIndex, aId);
}

void TGlyphIdList::Delete(int aIndex) { fItems.erase(fItems.begin() + static_cast<ptrdiff_t>(CheckIndex(aIndex))); }

int TGlyphIdList::IndexOf(GlyphID aId) const {
  auto it = std::find(fItems.begin(), fItems.end(), aId);
  return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TGlyphIdList::Sort() { std::sort(fItems.begin(), fItems.end()); }

void TGlyphClassEntryList::AddGlyphList(const TGlyphIdList& aGlyphList, int32_t aClassId) {
  for (GlyphID g : aGlyphList) fItems.push_back({g, aClassId});
}

// The first entry of a glyph wins, and a glyph without an entry is in class 0, as in the ClassDef
// table.
int32_t TGlyphClassEntryList::GlyphClass(int32_t aGlyphId) const {
  for (const auto& e : fItems)
    if (e.GlyphId == aGlyphId) return e.ClassId;
  return 0;
}

void TGlyphClassEntryList::SortByGlyphId() {
  // Stable, so a glyph listed in several classes keeps its entries in the order they were added;
  // WriteFormat1 depends on this to pick the lowest class.
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const TGlyphClassEntry& a, const TGlyphClassEntry& b) { return a.GlyphId < b.GlyphId; });
}

// --- glyph ranges

void TAbstractGlyphRangeList::Assign(const TGlyphIdList& aGlyphList) {
  // New ranges are appended to those already there, which lets WriteFormat2 collect all classes in
  // one list. Only neighbours that rise by one are joined: 3, 4, 5, 9 gives 3-5 and 9-9, while an
  // unsorted or repeated glyph starts a new range.
  if (aGlyphList.Empty()) return;
  TGlyphRangeEntry range{aGlyphList[0], aGlyphList[0], 0};
  for (int i = 1; i < aGlyphList.Count(); ++i) {
    const int32_t id = aGlyphList[i];
    if (id == range.EndGlyph + 1) {
      range.EndGlyph = id;
      continue;
    }
    AssignRangeData(range);
    fItems.push_back(range);
    range = {id, id, 0};
  }
  // The last range is still open when the loop ends, so it is stamped and stored here.
  AssignRangeData(range);
  fItems.push_back(range);
}

// Called once a range is complete and before it is stored, so overrides can rely on its final end.
void TAbstractGlyphRangeList::AssignRangeData(TGlyphRangeEntry& aEntry) { aEntry.Data = 0; }

void TAbstractGlyphRangeList::SortByRange() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const TGlyphRangeEntry& a, const TGlyphRangeEntry& b) {
    return a.StartGlyph < b.StartGlyph;
  });
}

void TClassRangeList::AssignRangeData(TGlyphRangeEntry& aEntry) { aEntry.Data = fClassId; }

void TCoverageRangeList::AssignRangeData(TGlyphRangeEntry& aEntry) {
  // The index of a range is the number of glyphs in the ranges before it: 3-5 gets 0, 9-9 gets 3,
  // and the next would get 4. The counter runs on over several Assign calls.
  aEntry.Data = fCoverageIndex;
  fCoverageIndex += aEntry.EndGlyph - aEntry.StartGlyph + 1;
}

void TCoverageRangeList::SortByRange() {
  TAbstractGlyphRangeList::SortByRange();
  // Sorting changes which glyphs come first, so the indexes are dealt out again from 0.
  int32_t index = 0;
  for (auto& r : fItems) {
    r.Data = index;
    index += r.EndGlyph - r.StartGlyph + 1;
  }
}

// --- classes

bool TOTGlyphClass::Remove(GlyphID aId) {
  // Removes only the first occurrence; a glyph listed twice stays in the class once.
  const int i = IndexOf(aId);
  if (i < 0) return false;
  Delete(i);
  return true;
}

TOTGlyphClass& TOTGlyphClassList::operator[](int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException(SafeFormat("Argument out of range: class %d, count %d", {aIndex, Count()}));
  return *fItems[static_cast<size_t>(aIndex)];
}

TOTGlyphClass& TOTGlyphClassList::Add() {
  // Each class is its own heap object, so references to it survive when the vector grows.
  fItems.push_back(std::make_unique<TOTGlyphClass>());
  return *fItems.back();
}

void TOTGlyphClassList::Assign(const TOTGlyphClassList& aObject) {
  // Without this test the clear below would destroy the source before it is copied.
  if (&aObject == this) return;
  fItems.clear();
  for (const auto& c : aObject.fItems) Add().Assign(*c);
}

void TOTGlyphClassList::SortClasses() {
  for (auto& c : fItems) c->SortClass();
}

TOTClassDef::TOTClassDef() { Clear(); }

void TOTClassDef::Clear() {
  fClasses.Clear();
  // Class 0 must always be there, so an empty definition still has one class.
  fClasses.Add();
}

// Searches the classes from 0 upwards and returns the first that lists the glyph. A glyph listed
// nowhere gives -1, not 0, so callers can tell it from one put into class 0.
int TOTClassDef::ClassOf(int32_t aGlyphId) const {
  for (int i = 0; i < fClasses.Count(); ++i)
    for (GlyphID g : fClasses[i])
      if (g == aGlyphId) return i;
  return -1;
}

// Class ids are positions in the list, so all classes up to the wanted one are created, empty
// where unused.
void TOTClassDef::ForceClass(int aClassId) {
  while (fClasses.Count() <= aClassId) fClasses.Add();
}

void TOTClassDef::AddSingle(int aClassId, GlyphID aGlyphId) {
  ForceClass(aClassId);
  fClasses[aClassId].Add(aGlyphId);
}

void TOTClassDef::AddRange(int aClassId, GlyphID aStart, GlyphID aEnd) {
  ForceClass(aClassId);
  // A reversed range adds no glyph, but its class has been created by now.
  if (aEnd < aStart) return;
  TOTGlyphClass& c = fClasses[aClassId];
  c.Reserve(c.Items().size() + (aEnd - aStart + 1u));
  // The counter is wider than a GlyphID: with aEnd at 0xFFFF a 16-bit one would wrap to 0 and the
  // loop would not end.
  for (uint32_t g = aStart; g <= aEnd; ++g) c.Add(static_cast<GlyphID>(g));
}

void TOTClassDef::MoveToClass(GlyphID aGlyphId, int aOldClass, int aNewClass) {
  if (aOldClass == aNewClass) return;
  // The class is created before the glyph is looked up, so a failed move may leave new empty
  // classes behind; the glyphs themselves stay where they were.
  ForceClass(aNewClass);
  if (!GetClass(aOldClass).Remove(aGlyphId))
    throw EArgumentOutOfRangeException(
        SafeFormat("Argument out of range: glyph %d is not in class %d", {aGlyphId, aOldClass}));
  fClasses[aNewClass].Add(aGlyphId);
}

namespace {

// Reads aCount big-endian uint16 values in one read, after checking that the
// stream holds them.
std::vector<uint16_t> ReadWordArray(TStream& aStream, size_t aCount, const char* aWhat) {
  // Computed in 64 bits and compared before the vector is allocated, so a false count cannot cause
  // a large allocation.
  const int64_t need = static_cast<int64_t>(aCount) * 2;
  if (need > aStream.Remaining())
    RaiseFontExceptionFmt("%s truncated: %d bytes needed, %d remain", {aWhat, need, aStream.Remaining()});
  std::vector<uint16_t> values(aCount);
  if (aCount) {
    aStream.ReadBuffer(values.data(), static_cast<size_t>(need));
    SwapBuffer16(values.data(), static_cast<size_t>(need));
  }
  return values;
}

uint16_t ReadHeaderWord(TStream& aStream, const char* aWhat) {
  if (aStream.Remaining() < 2) RaiseFontExceptionFmt("%s truncated: header incomplete", {aWhat});
  return ReadBigEndianWord(aStream);
}

constexpr const char* cClassDefName = "ClassDef table";
constexpr const char* cCoverageName = "Coverage table";

}  // namespace

namespace {
// The innermost budget alive on this thread, or null when there is none.
thread_local TClassReadBudget* gClassReadBudget = nullptr;
}  // namespace

// Budgets nest like a stack: fOuter saves the current one before this object takes its place, and
// the destructor puts it back. They must therefore end in reverse order, on the thread that made
// them.
TClassReadBudget::TClassReadBudget(int64_t aUnits) : fUnits(aUnits), fOuter(gClassReadBudget) { gClassReadBudget = this; }

TClassReadBudget::~TClassReadBudget() { gClassReadBudget = fOuter; }

// Charges only the innermost budget, and does nothing when none is active. A balance of exactly 0
// is still fine; once below 0 it stays there, so later calls throw too.
void TClassReadBudget::Spend(int64_t aUnits, const char* aWhat) {
  TClassReadBudget* budget = gClassReadBudget;
  if (!budget) return;
  budget->fUnits -= aUnits;
  if (budget->fUnits < 0)
    RaiseFontExceptionFmt("%s not read: the table refers to more class and coverage data than it holds",
                          {std::string(aWhat)});
}

// Replaces the old content. A format other than 1 or 2 raises no error and leaves just the empty
// class 0.
void TOTClassDef::LoadFromStream(TStream& aStream, int aGlyphCount) {
  Clear();
  const uint16_t format = ReadHeaderWord(aStream, cClassDefName);
  if (format == 1)
    ReadFormat1(aStream, aGlyphCount);
  else if (format == 2)
    ReadFormat2(aStream, aGlyphCount);
}

void TOTClassDef::ReadFormat1(TStream& aStream, int aGlyphCount) {
  const uint16_t start = ReadHeaderWord(aStream, cClassDefName);
  const uint16_t count = ReadHeaderWord(aStream, cClassDefName);
  TClassReadBudget::Spend(count, cClassDefName);
  const std::vector<uint16_t> values = ReadWordArray(aStream, count, cClassDefName);
  // How many of the listed glyphs the font has. With start 10, count 5 and 12 glyphs, 12 - 10 = 2
  // are taken and 3 reported; a start beyond the font gives a negative difference, clamped to 0.
  const int taken = std::clamp(aGlyphCount - start, 0, static_cast<int>(count));
  if (taken < count)
    ReportFontWarningFmt("ClassDef format 1: %d glyphs from %d lie beyond the %d glyphs of the font",
                         {count - taken, start, aGlyphCount});
  for (int i = 0; i < taken; ++i) AddSingle(values[static_cast<size_t>(i)], static_cast<GlyphID>(start + i));
}

void TOTClassDef::ReadFormat2(TStream& aStream, int aGlyphCount) {
  const uint16_t rangeCount = ReadHeaderWord(aStream, cClassDefName);
  // Pays for the records; the glyphs they expand to are paid for range by range below, before
  // memory is reserved.
  TClassReadBudget::Spend(rangeCount, cClassDefName);
  const std::vector<uint16_t> words = ReadWordArray(aStream, size_t{rangeCount} * 3, cClassDefName);
  struct TRecord {
    int Start, End, Class;
  };
  std::vector<TRecord> records(rangeCount);
  for (size_t r = 0; r < rangeCount; ++r) records[r] = {words[3 * r], words[3 * r + 1], words[3 * r + 2]};
  // In glyph order, each range cut to the glyphs above those listed before
  // and below the glyph count: overlapping ranges cannot multiply the work.
  std::stable_sort(records.begin(), records.end(), [](const TRecord& a, const TRecord& b) { return a.Start < b.Start; });
  // The lowest glyph not yet covered, so no glyph is added twice.
  int next = 0;
  int cut = 0;  // ranges cut, warned about once
  for (const TRecord& r : records) {
    // Done before the range is cut, so a class exists even if none of its glyphs survive.
    ForceClass(r.Class);
    // With 5-10 and 8-12 in a font of 100 glyphs, the second range becomes 11-12. Among ranges
    // with the same start the one listed first is served first. A reversed range always ends with
    // start above end and is skipped without a warning.
    const int start = std::max(r.Start, next), end = std::min(r.End, aGlyphCount - 1);
    if (r.Start <= r.End && (start != r.Start || end != r.End) && cut++ == 0)
      ReportFontWarningFmt("ClassDef format 2: range %d-%d overlaps another or leaves the font's %d glyphs",
                           {r.Start, r.End, aGlyphCount});
    if (start > end) continue;
    TClassReadBudget::Spend(end - start + 1, cClassDefName);
    TOTGlyphClass& c = fClasses[r.Class];
    c.Reserve(c.Items().size() + static_cast<size_t>(end - start + 1));
    for (int g = start; g <= end; ++g) c.Add(static_cast<GlyphID>(g));
    next = end + 1;
  }
  if (cut > 1) ReportFontWarningFmt("ClassDef format 2: %d ranges overlap others or leave the font's glyphs", {cut});
}

// Writes one class value for every glyph from the first to the last one used, with 0 in the gaps.
bool TOTClassDef::WriteFormat1(TStream& aStream) const {
  TGlyphClassEntryList pairs;
  for (int i = 1; i < fClasses.Count(); ++i) pairs.AddGlyphList(fClasses[i], i);
  // Without a glyph outside class 0 there is no first glyph to write; format 2 then covers the
  // case with zero ranges.
  if (pairs.Count() == 0) return false;
  pairs.SortByGlyphId();
  const int first = pairs[0].GlyphId, last = pairs[pairs.Count() - 1].GlyphId;
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(first));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(last - first + 1));
  // One walk over the sorted pairs: the first pair of a glyph gives its class.
  int p = 0;
  for (int g = first; g <= last; ++g) {
    while (p < pairs.Count() && pairs[p].GlyphId < g) ++p;
    WriteBigEndianWord(aStream, static_cast<uint16_t>(p < pairs.Count() && pairs[p].GlyphId == g ? pairs[p].ClassId : 0));
  }
  return true;
}

bool TOTClassDef::WriteFormat2(TStream& aStream) {
  // Assign joins only rising neighbours, so the classes are sorted first. This reorders the stored
  // classes themselves, which is why saving is not const.
  fClasses.SortClasses();
  TClassRangeList ranges;
  for (int i = 1; i < fClasses.Count(); ++i) {
    if (fClasses[i].Empty()) continue;
    ranges.fClassId = i;
    ranges.Assign(fClasses[i]);
  }
  // Ranges were collected class by class, but the table lists them by start glyph.
  ranges.SortByRange();
  if (ranges.Count() > 0xFFFF) return false;
  WriteBigEndianWord(aStream, 2);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(ranges.Count()));
  int32_t previousEnd = -1;
  for (int i = 0; i < ranges.Count(); ++i) {
    const TGlyphRangeEntry& r = ranges[i];
    // The header and earlier ranges are already written when this fails, so aStream must be a
    // scratch stream that the caller can discard.
    if (r.StartGlyph <= previousEnd) return false;  // a glyph listed twice
    WriteBigEndianWord(aStream, static_cast<uint16_t>(r.StartGlyph));
    WriteBigEndianWord(aStream, static_cast<uint16_t>(r.EndGlyph));
    WriteBigEndianWord(aStream, static_cast<uint16_t>(r.Data));
    previousEnd = r.EndGlyph;
  }
  return true;
}

namespace {

// Copies the shorter of two candidate forms (format 1 only when strictly
// shorter); false when neither could be built.
bool WriteSmaller(TStream& aStream, bool aOk1, TMemoryStream& aForm1, bool aOk2, TMemoryStream& aForm2) {
  // On equal size format 2 is taken. Three consecutive glyphs in a Coverage table need 4 + 3 * 2 =
  // 10 bytes in format 1 and 4 + 6 = 10 in format 2, so format 2 is written.
  TMemoryStream* chosen = nullptr;
  if (aOk1 && aOk2)
    chosen = aForm1.Size() < aForm2.Size() ? &aForm1 : &aForm2;
  else if (aOk1)
    chosen = &aForm1;
  else if (aOk2)
    chosen = &aForm2;
  if (!chosen) return false;
  aStream.WriteBuffer(chosen->Memory(), static_cast<size_t>(chosen->Size()));
  return true;
}

}  // namespace

void TOTClassDef::SaveToStream(TStream& aStream) {
  // Each form gets its own memory stream, so a failed attempt leaves nothing in aStream.
  TMemoryStream form1, form2;
  const bool ok1 = WriteFormat1(form1);
  const bool ok2 = WriteFormat2(form2);
  if (!WriteSmaller(aStream, ok1, form1, ok2, form2)) RaiseError("TOTClassDef.SaveToStream failed.");
}

// --- coverage

void LoadCoverageFromStream(TStream& aStream, TGlyphIdList& aGlyphs, int aGlyphCount) {
  aGlyphs.Clear();
  const uint16_t format = ReadHeaderWord(aStream, cCoverageName);
  const uint16_t count = ReadHeaderWord(aStream, cCoverageName);
  TClassReadBudget::Spend(count, cCoverageName);
  if (format == 1) {
    const std::vector<uint16_t> ids = ReadWordArray(aStream, count, cCoverageName);
    aGlyphs.Reserve(count);
    int beyond = 0;  // warned about once
    for (uint16_t g : ids) {
      if (g < aGlyphCount)
        aGlyphs.Add(g);
      else if (beyond++ == 0)
        ReportFontWarningFmt("Coverage format 1: glyph %d beyond the %d glyphs of the font", {g, aGlyphCount});
    }
    if (beyond > 1) ReportFontWarningFmt("Coverage format 1: %d glyphs beyond the font's glyphs", {beyond});
    return;
  }
  // Unlike the ClassDef reader, this one refuses an unknown format.
  if (format != 2) RaiseFontExceptionFmt("Coverage table: unknown format %d", {format});
  const std::vector<uint16_t> records = ReadWordArray(aStream, size_t{count} * 3, cCoverageName);
  int next = 0;  // the lowest glyph a further range may cover
  int cut = 0, misplaced = 0;  // ranges of each fault, warned about once
  // Ranges are taken in file order without sorting, because the order of the glyphs gives their
  // coverage indexes.
  for (size_t r = 0; r < count; ++r) {
    // In a font of 20 glyphs, 5-10 followed by 10-30 adds 5 to 10 and then 11 to 19.
    const int start = std::max<int>(records[3 * r], next);
    const int end = std::min<int>(records[3 * r + 1], aGlyphCount - 1);
    if ((start != records[3 * r] || end != records[3 * r + 1]) && cut++ == 0)
      ReportFontWarningFmt("Coverage format 2: range %d-%d overlaps or leaves the font's %d glyphs",
                           {records[3 * r], records[3 * r + 1], aGlyphCount});
    // The start index in the file is only compared with the position reached and reported if it
    // differs; the list position is what counts.
    if (records[3 * r + 2] != aGlyphs.Count() && start <= end && misplaced++ == 0)
      ReportFontWarningFmt("Coverage format 2: range at %d starts at index %d, not %d",
                           {start, records[3 * r + 2], aGlyphs.Count()});
    if (start <= end) TClassReadBudget::Spend(end - start + 1, cCoverageName);
    for (int g = start; g <= end; ++g) aGlyphs.Add(static_cast<GlyphID>(g));
    // The maximum is needed because a skipped range may end below glyphs already covered, and next
    // must not fall back.
    next = std::max(next, end + 1);
  }
  if (cut > 1) ReportFontWarningFmt("Coverage format 2: %d ranges overlap others or leave the font's glyphs", {cut});
  if (misplaced > 1) ReportFontWarningFmt("Coverage format 2: %d ranges start at another index", {misplaced});
}

void SaveCoverageToStream(TStream& aStream, const TGlyphIdList& aGlyphs) {
  TMemoryStream form1, form2;
  // The count field has 16 bits, so a longer list can only be written as ranges.
  const bool ok1 = aGlyphs.Count() <= 0xFFFF;
  if (ok1) {
    WriteBigEndianWord(form1, 1);
    WriteBigEndianWord(form1, static_cast<uint16_t>(aGlyphs.Count()));
    for (GlyphID g : aGlyphs) WriteBigEndianWord(form1, g);
  }
  TCoverageRangeList ranges;
  // The glyphs are not sorted here; both forms keep the order given, and the ranges get their
  // start indexes from it.
  ranges.Assign(aGlyphs);
  const bool ok2 = ranges.Count() <= 0xFFFF;
  if (ok2) {
    WriteBigEndianWord(form2, 2);
    WriteBigEndianWord(form2, static_cast<uint16_t>(ranges.Count()));
    for (int i = 0; i < ranges.Count(); ++i) {
      WriteBigEndianWord(form2, static_cast<uint16_t>(ranges[i].StartGlyph));
      WriteBigEndianWord(form2, static_cast<uint16_t>(ranges[i].EndGlyph));
      WriteBigEndianWord(form2, static_cast<uint16_t>(ranges[i].Data));
    }
  }
  if (!WriteSmaller(aStream, ok1, form1, ok2, form2))
    RaiseFontExceptionFmt("Coverage table: %d glyphs do not fit", {aGlyphs.Count()});
}

}  // namespace vf
