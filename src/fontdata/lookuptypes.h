// Lookup kinds, lookup-flag names and value formats of the layout tables.
//
// The layout model numbers every lookup kind once in its own scheme (GPOS
// kinds 1 to 8, GSUB kinds 11 to 17, 255 for extension lookups), because the
// OpenType lookup type numbers of GSUB and GPOS overlap. The functions below
// are the only place where the two numberings meet: readers turn (table,
// OpenType type) into a kind, writers turn a kind back.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/enumset.h"

namespace vf {

// A lookup kind of the layout model. Values without a member (9, 10,
// 18 to 254) can occur in data; they have no name.
enum class TLookupKind : uint8_t {
  lkUnknown = 0,
  lkSingleAdjustment = 1,
  lkPairAdjustment = 2,
  lkMarkToBase = 3,
  lkMarkToMark = 4,
  lkChainedContextPositioning = 5,
  lkMarkToLigature = 6,
  lkCursiveAttachment = 7,
  lkContextPositioning = 8,
  lkSingleSubstitution = 11,
  lkMultipleSubstitution = 12,
  lkAlternate = 13,
  lkLigature = 14,
  lkChainingContext = 15,
  lkContext = 16,
  lkReverseChainingContext = 17,
  lkExtension = 255,
};

// The layout table a lookup kind is written to.
enum class TLookupTable : uint8_t { ltGPOS = 0, ltGSUB = 1 };

// The OpenType lookup types of the extension lookups.
inline constexpr uint16_t cGPOSExtensionLookupType = 9;
inline constexpr uint16_t cGSUBExtensionLookupType = 7;

// The name of a kind ("SingleAdjustment" ...); empty for kinds without one.
std::string LookupTypeToString(TLookupKind aKind);
bool IsGPOSLookupType(TLookupKind aKind);             // 1 to 8
bool IsGSUBLookupType(TLookupKind aKind);             // 11 to 17
bool IsUnknownLookupType(TLookupKind aKind);          // 0
bool IsContextLookupType(TLookupKind aKind);          // 5, 8, 15, 16, 17
bool IsForwardContextLookupType(TLookupKind aKind);   // 5, 8, 15, 16

struct TLookupTableAndType {
  TLookupTable Table = TLookupTable::ltGSUB;
  uint16_t OpenTypeType = 0;
};
// GPOS kinds give GPOS and their GPOS type; every other kind gives GSUB and
// its GSUB type, 0 for kinds without one (unknown, extension, unnamed).
TLookupTableAndType LookupTypeToTableAndType(TLookupKind aKind);
uint16_t LookupTypeToOpenTypeType(TLookupKind aKind);
// The kind of an OpenType lookup type of a table: the extension types give
// lkExtension, types the table does not define give lkUnknown.
TLookupKind LookupTypeFromTableAndType(TLookupTable aTable, uint16_t aOpenTypeType);

// --- lookup flags

inline constexpr uint16_t cLookupFlagRightToLeft = 0x0001;
inline constexpr uint16_t cLookupFlagIgnoreBaseGlyphs = 0x0002;
inline constexpr uint16_t cLookupFlagIgnoreLigatures = 0x0004;
inline constexpr uint16_t cLookupFlagIgnoreMarks = 0x0008;
inline constexpr uint16_t cLookupFlagUseMarkFilteringSet = 0x0010;
inline constexpr uint16_t cLookupFlagMarkAttachmentTypeMask = 0xFF00;
inline constexpr int cLookupFlagNameCount = 15;

// The name of bit aBit of the LookupFlag field: "RightToLeft",
// "IgnoreBaseGlyphs", "IgnoreLigatures", "IgnoreMarks", "UseMarkFilteringSet",
// "Reserved" for bits 5 to 14; empty outside 0..14.
std::string LookupFlagName(int aBit);

// --- value formats

// The fields of a GPOS ValueRecord; member n is bit n of the ValueFormat field.
enum class TValueFormat : uint8_t {
  vfXPlacement,
  vfYPlacement,
  vfXAdvance,
  vfYAdvance,
  vfXPlaDevice,
  vfYPlaDevice,
  vfXAdvDevice,
  vfYAdvDevice,
  vfReserved,
};
using TValueFormats = TSet<TValueFormat>;

inline TValueFormats ValueFormatsFromWord(uint16_t aValueFormat) { return TValueFormats::FromBits(aValueFormat); }
inline uint16_t ValueFormatsToWord(TValueFormats aFormats) { return static_cast<uint16_t>(aFormats.Bits()); }

// "[XPlacement,XAdvance]": the names of the set bits 0 to 7 in bit order.
std::string ValueFormatToString(uint16_t aValueFormat);
inline std::string ValueFormatToString(TValueFormats aFormats) { return ValueFormatToString(ValueFormatsToWord(aFormats)); }
// The size in bytes of one ValueRecord: 2 for every set bit among bits 0 to 7.
int ValueFormatSize(uint16_t aValueFormat);
inline int ValueFormatSize(TValueFormats aFormats) { return ValueFormatSize(ValueFormatsToWord(aFormats)); }

// The position of an OpenType icon in the program's shared image list.
inline int OpenTypeIconImageIndex(int8_t aIcon) { return aIcon + 180; }

}  // namespace vf
