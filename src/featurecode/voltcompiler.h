// TVOLTCompiler: the interface through which the font importer compiles the
// VOLT project source a font keeps in its TSIV table. The compilers register
// a factory; while none is registered, a font's VOLT source stays a table of
// the font and its layout comes from GSUB and GPOS alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/enumset.h"

namespace vf {

class TOpenTypeFeatureSet;

enum class TVOLTParseOption : uint8_t { vpoUseGlyphIds, vpoCopyGlyphNames, vpoCaseSensitive };
using TVOLTParseOptions = TSet<TVOLTParseOption>;

class TVOLTCompiler {
public:
  virtual ~TVOLTCompiler() = default;
  // Tokenizes and parses aText into aFeatureSet (a new, empty set over the
  // same font); true when the compilation succeeded.
  virtual bool CompileFeatureSet(const std::string& aText, TOpenTypeFeatureSet& aFeatureSet) = 0;

  TVOLTParseOptions fVOLTOptions;
};

// Creates a compiler over a feature set; empty while no compiler exists.
using TVOLTCompilerFactory = std::function<std::unique_ptr<TVOLTCompiler>(TOpenTypeFeatureSet& aFeatureSet)>;

inline TVOLTCompilerFactory& VOLTCompilerFactory() {
  static TVOLTCompilerFactory factory;
  return factory;
}

}  // namespace vf
