/*
 * Pairs two switches that undo each other for 0 to 4, while any other stored integer loads as
 * evVariable and is written back as 0.
 */
#include "font/fontoptions.h"

#include "font/glyphcontainer.h"

namespace vf {

bool IsExportedToDesktop(TGlyphExportOptions aOptions) {
  return aOptions.Contains(TGlyphExportOption::eoAll) || aOptions.Contains(TGlyphExportOption::eoDesktop);
}

TExportVar IntToExportVar(int32_t aValue) {
  switch (aValue) {
    case 1: return TExportVar::evAllMasters;
    case 2: return TExportVar::evAllInstances;
    case 3: return TExportVar::evSingleInstance;
    case 4: return TExportVar::evFromAxisValues;
    default: return TExportVar::evVariable;
  }
}

int32_t ExportVarToInt(TExportVar aValue) {
  // The numbers differ from the declaration order, evSingleInstance being 3 here but declared
  // after evFromAxisValues, so a cast cannot replace the switch.
  switch (aValue) {
    case TExportVar::evAllMasters: return 1;
    case TExportVar::evAllInstances: return 2;
    case TExportVar::evSingleInstance: return 3;
    case TExportVar::evFromAxisValues: return 4;
    case TExportVar::evVariable: break;
  }
  return 0;
}

}  // namespace vf
