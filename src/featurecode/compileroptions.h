// TOTLFCompilerOptions: the 16-bit option set of a layout-language
// compilation. The compile driver starts with 240 (unreferenced items are
// warnings; unreferenced lookups, features and groups are kept).
#pragma once

#include <cstdint>

#include "foundation/enumset.h"

namespace vf {

enum class TOTLFCompilerOption : uint8_t {
  loUnknownTagIsHint,
  loMissingGlyphIsWarning,
  loRemoveEmptyLookups,
  loRemoveEmptyFeatures,
  loUnreferencedItemIsWarning,
  loKeepUnreferencedLookups,
  loKeepUnreferencedFeatures,
  loKeepUnreferencedGroups,
  loGlyphNamesToFont
};
using TOTLFCompilerOptions = TSet<TOTLFCompilerOption>;

inline constexpr TOTLFCompilerOptions kDefaultOTLFCompilerOptions = TOTLFCompilerOptions::FromBits(240);

}  // namespace vf
