// TOpenTypeDecompiler: the feature set, or one lookup, as feature code of
// one language. The text comes back whole; the writer's warnings (one a
// line, empty when there are none) go to the caller, which decides how to
// show them.
#pragma once

#include <string>

#include "featurecode/opentypecompiler.h"

namespace vf {

class TOpenTypeFeatureSet;
class TAbstractFeatureSetLookup;

class TOpenTypeDecompiler {
public:
  // aType outside the three languages gives "# Decompiling not supported".
  static std::string DecompileFeatureSet(TOpenTypeCompilerType aType, TOpenTypeFeatureSet& aFeatureSet,
                                         const std::string& aFontName, const std::string& aCopyright,
                                         std::string* aWarnings = nullptr);
  static std::string DecompileLookup(TOpenTypeCompilerType aType, TAbstractFeatureSetLookup& aLookup,
                                     std::string* aWarnings = nullptr);
};

}  // namespace vf
