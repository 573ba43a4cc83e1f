/*
 * Answers the glyph lists' questions about a row by passing them to the glyph or character
 * container behind it, and builds and keeps the rows themselves. Creating a row wraps its
 * container in the matching kind of row data and adds the row to a result set, which stores raw
 * pointers and deletes them at its end if it owns them. A virtual set copies only those pointers,
 * so it can be sorted on its own, but its rows are gone once their owner is. A row's group caption
 * comes from the set the row was made for.
 */
#include "ui/overview/resultset.h"

#include <algorithm>

#include "fontdata/characterselection.h"
#include "fontdata/namingrules.h"
#include "fontdata/tagsettings.h"
#include "font/charactercontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/codepointnotation.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"

namespace vf {

// The accessors from here to RSB dereference fGlyphContainer without a check, so they need row
// data that has a glyph.
int32_t TAbstractRowData::GlyphIndex() const { return fGlyphContainer->GlyphIndex(); }
const std::string& TAbstractRowData::Name() const { return fGlyphContainer->Name(); }
TTagType TAbstractRowData::GlyphTagType() const { return fGlyphContainer->TagObject().GetTagType(); }
int32_t TAbstractRowData::GlyphTagData() const { return fGlyphContainer->TagObject().GetTagIndex(); }

TGlyphType TAbstractRowData::MasterOutlineType() const {
  TGlyphLayerMaster* layer = fGlyphContainer->Layers().DefaultMaster();
  return layer ? layer->Outline().GlyphType() : TGlyphType::gtEmpty;
}

bool TAbstractRowData::HasColor() const { return fGlyphContainer->HasColor(); }

int32_t TAbstractRowData::Width() const {
  const TOutlineMetrics* metrics = fGlyphContainer->DefaultMetrics();
  return metrics ? metrics->IntValueAW() : 0;
}

int32_t TAbstractRowData::LSB() const {
  const TOutlineMetrics* metrics = fGlyphContainer->DefaultMetrics();
  return metrics ? metrics->IntValueLSBSlanted() : 0;
}

int32_t TAbstractRowData::RSB() const {
  const TOutlineMetrics* metrics = fGlyphContainer->DefaultMetrics();
  return metrics ? metrics->IntValueRSBSlanted() : 0;
}

std::string TAbstractRowData::CodePointsAsChar(bool aSymbol) const {
  const int32_t codePoint = GetCodePoint();
  if (codePoint < 0) return " ";
  return CodePointToChar(aSymbol, codePoint);
}

// A layer at aLayer gives its own outline kind. A glyph that has layers, but none there, is
// reported as interpolated: glyph 36 named "A" then reads "Glyph #36 - Interpolating - A".
std::string TAbstractRowData::GetHint(const TBaseLayer* aLayer) const {
  const TGlyphLayers& layers = fGlyphContainer->Layers();
  std::string layerText;
  if (TGlyphLayerMaster* layer = layers.FindByLayer(aLayer))
    layerText = GlyphTypeToString(layer->Outline().GlyphType());
  else if (layers.Count() > 0)
    layerText = "Interpolating";
  else
    layerText = "No Layers";
  return Format("Glyph #%s - %s - %s", {std::to_string(GlyphIndex()), layerText, Name()});
}

bool TRowGlyphData::GetMissingOutlines() const { return fGlyphContainer->MissingOutlines(); }
// Glyph rows are numbered by glyph index and character rows by code point, so glyph 65 and the
// character U+0041 both give 65. Compare ids only between rows of the same kind.
int32_t TRowGlyphData::GetId() const { return GlyphIndex(); }

// The lowest code point stands for the glyph: one mapped to U+00A0 and U+0020 gives 32. The check
// for an empty selection must come first, as min_element would then return end().
int32_t TRowGlyphData::GetCodePoint() const {
  const TCharacterSelection& codePoints = fGlyphContainer->CodePoints();
  if (codePoints.Empty()) return -1;
  return *std::min_element(codePoints.begin(), codePoints.end());
}

std::string TRowGlyphData::GetCodePointsAsString() const {
  const TCharacterSelection& codePoints = fGlyphContainer->CodePoints();
  // A glyph with 2500 code points still has them listed; 2501 gives "2501 code-points".
  if (codePoints.Count() > cMaxListedCodePoints) return std::to_string(codePoints.Count()) + " code-points";
  TCharacterSelection sorted(codePoints);
  return sorted.ToStringEx(true);
}

bool TRowGlyphData::GetIsIncomplete() const { return fGlyphContainer->IsIncomplete(); }

// The glyph is read from the character once, here, so aContainer must not be null and a later
// change of the character's glyph does not reach this row data.
TRowCharacterData::TRowCharacterData(TCharacterContainer* aContainer)
    : TAbstractRowData(aContainer->Glyph()), fCharacterContainer(aContainer) {}

bool TRowCharacterData::GetMissingOutlines() const { return fCharacterContainer->MissingOutlines(); }
int32_t TRowCharacterData::GetId() const { return static_cast<int32_t>(fCharacterContainer->Codepoint()); }
int32_t TRowCharacterData::GetCodePoint() const { return static_cast<int32_t>(fCharacterContainer->Codepoint()); }
std::string TRowCharacterData::GetCodePointsAsString() const { return CodePointToStr(fCharacterContainer->Codepoint()); }
bool TRowCharacterData::GetIsIncomplete() const { return fCharacterContainer->IsIncomplete(); }

TRow::TRow(TResultSet& aResultSet, std::unique_ptr<TAbstractRowData> aRowData)
    : fResultSet(&aResultSet), fRowData(std::move(aRowData)) {}

TRow::~TRow() = default;

TRow& TRow::Append(TResultSet& aResultSet, std::unique_ptr<TAbstractRowData> aRowData) {
  std::unique_ptr<TRow> row(new TRow(aResultSet, std::move(aRowData)));
  TRow& result = *row;
  // The unique_ptr holds the row until Add has stored the pointer, so the row is freed if Add
  // throws. Only after that is it released to an owning set.
  aResultSet.Add(row.get());
  if (aResultSet.OwnsRows()) row.release();
  return result;
}

TRow& TRow::Create(TResultSet& aResultSet, TCharacterContainer* aChar) {
  return Append(aResultSet, std::make_unique<TRowCharacterData>(aChar));
}

TRow& TRow::Create(TResultSet& aResultSet, TGlyphContainer* aGlyph) {
  return Append(aResultSet, std::make_unique<TRowGlyphData>(aGlyph));
}

TRow& TRow::Create(TResultSet& aResultSet, TGlyphContainer* aGlyph, uint32_t aPaletteEntryIndex) {
  return Append(aResultSet, std::make_unique<TRowColorGlyphData>(aGlyph, aPaletteEntryIndex));
}

// Looks in the set the row was created for, not in a virtual set that shows it. Captions added to
// the virtual set's groups have no effect here.
std::string TRow::GroupName() const { return fResultSet ? fResultSet->Groups().GetGroupCaption(fGroupId) : std::string(); }

std::string TResultSetGroups::GetGroupCaption(int32_t aIndex) const {
  for (const TGroup& group : fGroups)
    if (group.Id == aIndex) return group.Caption;
  return {};
}

TResultSet::TResultSet(bool aOwns) : fOwns(aOwns), fGroups(std::make_unique<TResultSetGroups>()) {}

TResultSet::~TResultSet() {
  if (fOwns)
    for (TRow* row : fRows) delete row;
}

TRow& TResultSet::Items(int aIndex) const {
  if (!ValidIndex(aIndex))
    throw EArgumentOutOfRangeException("List index out of bounds (" + std::to_string(aIndex) + ")");
  return *fRows[static_cast<size_t>(aIndex)];
}

// An owning set deletes every stored pointer, so a row must be allocated with new and added to
// just one owning set, once.
void TResultSet::Add(TRow* aRow) { fRows.push_back(aRow); }

std::unique_ptr<TVirtualResultSet> TVirtualResultSet::CreateFrom(const TResultSet& aResultSet) {
  auto set = std::make_unique<TVirtualResultSet>();
  // Copies the pointers but neither the groups nor the caption. Sorting the new set leaves the
  // order of aResultSet as it was.
  set->fRows = aResultSet.Rows();
  return set;
}

void TVirtualResultSet::SortByGroupId() {
  // The stable sort keeps the earlier order inside a group: rows a, b, c with group ids 2, 1, 2
  // become b, a, c.
  Sort([](const TRow& a, const TRow& b) { return a.GroupId() < b.GroupId(); });
}

void TVirtualResultSet::Sort(const std::function<bool(const TRow&, const TRow&)>& aLess) {
  std::stable_sort(fRows.begin(), fRows.end(), [&](const TRow* a, const TRow* b) { return aLess(*a, *b); });
}

}  // namespace vf
