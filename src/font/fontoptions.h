// Small value mappings of the export options: whether a glyph goes into
// desktop fonts, and the stored integer of the "instances" export setting.
#pragma once

#include <cstdint>

#include "foundation/enumset.h"

namespace vf {

enum class TGlyphExportOption : uint8_t;  // font/glyphcontainer.h
using TGlyphExportOptions = TSet<TGlyphExportOption>;

// What a variable font is exported as.
enum class TExportVar : uint8_t { evVariable, evAllMasters, evAllInstances, evFromAxisValues, evSingleInstance };

// The set holds eoAll or eoDesktop (the UFO and glyph-source writers ask
// it whether a glyph is exported).
bool IsExportedToDesktop(TGlyphExportOptions aOptions);

// 1 evAllMasters, 2 evAllInstances, 3 evSingleInstance, 4
// evFromAxisValues; any other value evVariable.
TExportVar IntToExportVar(int32_t aValue);
// The inverse: evVariable 0.
int32_t ExportVarToInt(TExportVar aValue);

}  // namespace vf
