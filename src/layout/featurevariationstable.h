// Reading the FeatureVariations table of GSUB and GPOS into the feature
// variations of a feature set: per variation a ConditionSet of format-1
// conditions (normalized F2Dot14 ranges on fvar axes) and a
// FeatureTableSubstitution whose alternate Feature tables hold the
// substitute's lookups. The table writer writes it
// (WriteFeatureVariationsTable in featuresetwriter.h).
//
// The table refers to the FeatureList and LookupList of its own table, so
// the reader of those lists hands over their order.
//
// Reading checks every count and offset against the bytes that remain and
// every axis, feature and lookup index before the model is changed; bad
// data raises EOTLFTableReaderException with a clear message.
#pragma once

#include <vector>

#include "fontdata/lookuptypes.h"

namespace vf {

class TStream;
class TOpenTypeFeature;
class TAbstractFeatureSetLookup;
class TOpenTypeFeatureVariationList;

struct TFeatureVariationsTableLists {
  TLookupTable Table = TLookupTable::ltGSUB;
  // The table's FeatureList and LookupList, in order.
  std::vector<TOpenTypeFeature*> Features;
  std::vector<TAbstractFeatureSetLookup*> Lookups;
};

// Reads the table that starts at the stream's position (offsets reach up to
// the stream's end). Conditions become the rounded user ranges of the font's
// axes; a record whose conditions equal those of a variation already in the
// list (read from the other table) adds its substitutions to it. Each
// alternate Feature table becomes a new feature of the feature set, with the
// tag of the feature it replaces.
void LoadFeatureVariationsFromFontStream(TOpenTypeFeatureVariationList& aVariations, TStream& aStream,
                                         const TFeatureVariationsTableLists& aLists);

}  // namespace vf
