// IVOLTImport: how the font importer compiles the VOLT project source a
// font keeps in its TSIV table, without depending on the compilers. The
// compilers register a factory (RegisterVOLTImport, featurecode/voltcompiler.h);
// while none is registered, a font's VOLT source stays a table of the font
// and its layout comes from GSUB and GPOS alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/enumset.h"

namespace vf {

class TFontContainer;
class TOpenTypeFeatureSet;

enum class TVOLTParseOption : uint8_t { vpoUseGlyphIds, vpoCopyGlyphNames, vpoCaseSensitive };
using TVOLTParseOptions = TSet<TVOLTParseOption>;

class IVOLTImport {
public:
  virtual ~IVOLTImport() = default;
  // Compiles aText for aFont into a staged feature set (font/stagedlayoutdata.h),
  // which ApplyStagedFeatureSet makes the font's; nullptr when the
  // compilation failed. The font itself is left as it was.
  virtual std::unique_ptr<TOpenTypeFeatureSet> CompileProject(const std::string& aText, TFontContainer& aFont,
                                                              TVOLTParseOptions aOptions) = 0;
};

using TVOLTImportFactory = std::function<std::unique_ptr<IVOLTImport>()>;

inline TVOLTImportFactory& VOLTImportFactory() {
  static TVOLTImportFactory factory;
  return factory;
}

}  // namespace vf
