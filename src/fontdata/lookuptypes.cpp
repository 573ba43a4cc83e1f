/*
 * Translates between the layout model's lookup kinds and OpenType's pairs of table and type, and
 * gives the names of kinds, flag bits and value formats. One constant table serves both
 * directions: a search by kind yields the name or the pair, and a search by pair yields the kind.
 * The GPOS and GSUB tests compare number ranges instead and do not consult that table, so a new
 * kind has to suit both. Nothing here keeps changeable state, so calls may come in any order.
 */
#include "fontdata/lookuptypes.h"

#include <array>
#include <bit>

namespace vf {

namespace {

struct TLookupKindRow {
  TLookupKind Kind;
  const char* Name;
  TLookupTable Table;
  uint16_t OpenTypeType;
};

// Type 0 marks a row that has no OpenType type of its own. The rows for Unknown and Extension
// share GSUB and 0, so that pair cannot identify a kind.
constexpr std::array<TLookupKindRow, 17> cLookupKinds{{
    {TLookupKind::lkUnknown, "Unknown", TLookupTable::ltGSUB, 0},
    {TLookupKind::lkSingleAdjustment, "SingleAdjustment", TLookupTable::ltGPOS, 1},
    {TLookupKind::lkPairAdjustment, "PairAdjustment", TLookupTable::ltGPOS, 2},
    {TLookupKind::lkMarkToBase, "MarkToBase", TLookupTable::ltGPOS, 4},
    {TLookupKind::lkMarkToMark, "MarkToMark", TLookupTable::ltGPOS, 6},
    {TLookupKind::lkChainedContextPositioning, "ChainedContextPositioning", TLookupTable::ltGPOS, 8},
    {TLookupKind::lkMarkToLigature, "MarkToLigature", TLookupTable::ltGPOS, 5},
    {TLookupKind::lkCursiveAttachment, "CursiveAttachment", TLookupTable::ltGPOS, 3},
    {TLookupKind::lkContextPositioning, "ContextPositioning", TLookupTable::ltGPOS, 7},
    {TLookupKind::lkSingleSubstitution, "SingleSubstitution", TLookupTable::ltGSUB, 1},
    {TLookupKind::lkMultipleSubstitution, "MultipleSubstitution", TLookupTable::ltGSUB, 2},
    {TLookupKind::lkAlternate, "Alternate", TLookupTable::ltGSUB, 3},
    {TLookupKind::lkLigature, "Ligature", TLookupTable::ltGSUB, 4},
    {TLookupKind::lkChainingContext, "ChainingContext", TLookupTable::ltGSUB, 6},
    {TLookupKind::lkContext, "Context", TLookupTable::ltGSUB, 5},
    {TLookupKind::lkReverseChainingContext, "ReverseChainingContext", TLookupTable::ltGSUB, 8},
    {TLookupKind::lkExtension, "Extension", TLookupTable::ltGSUB, 0},
}};

const TLookupKindRow* FindKind(TLookupKind aKind) {
  for (const auto& row : cLookupKinds)
    if (row.Kind == aKind) return &row;
  // Numbers without a row, such as 9, end here; callers test for null before reading the row.
  return nullptr;
}

constexpr int Ord(TLookupKind aKind) { return static_cast<int>(aKind); }

}  // namespace

std::string LookupTypeToString(TLookupKind aKind) {
  const TLookupKindRow* row = FindKind(aKind);
  return row ? row->Name : "";
}

// Kinds 0, 9, 10 and 255 fall in neither this range nor the next, so a kind that is not GPOS is
// not necessarily GSUB.
bool IsGPOSLookupType(TLookupKind aKind) { return Ord(aKind) >= 1 && Ord(aKind) <= 8; }
bool IsGSUBLookupType(TLookupKind aKind) { return Ord(aKind) >= 11 && Ord(aKind) <= 17; }
bool IsUnknownLookupType(TLookupKind aKind) { return aKind == TLookupKind::lkUnknown; }

bool IsContextLookupType(TLookupKind aKind) {
  return IsForwardContextLookupType(aKind) || aKind == TLookupKind::lkReverseChainingContext;
}

bool IsForwardContextLookupType(TLookupKind aKind) {
  switch (aKind) {
    case TLookupKind::lkChainedContextPositioning:
    case TLookupKind::lkContextPositioning:
    case TLookupKind::lkChainingContext:
    case TLookupKind::lkContext:
      return true;
    default:
      return false;
  }
}

TLookupTableAndType LookupTypeToTableAndType(TLookupKind aKind) {
  const TLookupKindRow* row = FindKind(aKind);
  if (!row) return {TLookupTable::ltGSUB, 0};
  return {row->Table, row->OpenTypeType};
}

uint16_t LookupTypeToOpenTypeType(TLookupKind aKind) { return LookupTypeToTableAndType(aKind).OpenTypeType; }

TLookupKind LookupTypeFromTableAndType(TLookupTable aTable, uint16_t aOpenTypeType) {
  // Tested before the table search because the number depends on the table: 7 is the extension
  // type in GSUB but ContextPositioning in GPOS, where the extension type is 9.
  if (aOpenTypeType == (aTable == TLookupTable::ltGPOS ? cGPOSExtensionLookupType : cGSUBExtensionLookupType))
    return TLookupKind::lkExtension;
  if (aOpenTypeType == 0) return TLookupKind::lkUnknown;
  for (const auto& row : cLookupKinds)
    if (row.Table == aTable && row.OpenTypeType == aOpenTypeType && row.Kind != TLookupKind::lkExtension)
      return row.Kind;
  return TLookupKind::lkUnknown;
}

std::string LookupFlagName(int aBit) {
  static constexpr std::array<const char*, 5> cNames{"RightToLeft", "IgnoreBaseGlyphs", "IgnoreLigatures",
                                                     "IgnoreMarks", "UseMarkFilteringSet"};
  // The range test must precede the array access: a negative bit would pass the size comparison
  // below.
  if (aBit < 0 || aBit >= cLookupFlagNameCount) return "";
  return aBit < static_cast<int>(cNames.size()) ? cNames[aBit] : "Reserved";
}

std::string ValueFormatToString(uint16_t aValueFormat) {
  static constexpr std::array<const char*, 8> cNames{"XPlacement", "YPlacement", "XAdvance",   "YAdvance",
                                                     "XPlaDevice", "YPlaDevice", "XAdvDevice", "YAdvDevice"};
  std::string s = "[";
  for (int bit = 0; bit < 8; ++bit)
    if (aValueFormat & (1u << bit)) {
      s += cNames[bit];
      s += ',';
    }
  // A comma is last only when a name was added. 0x0005 gives "[XPlacement,XAdvance]" and 0 gives
  // "[]".
  if (s.back() == ',') s.pop_back();
  return s + "]";
}

// The mask drops bits 8 to 15 before counting: 0x0105 keeps two bits and gives 4 bytes.
int ValueFormatSize(uint16_t aValueFormat) { return 2 * std::popcount(static_cast<unsigned>(aValueFormat & 0xFF)); }

}  // namespace vf
