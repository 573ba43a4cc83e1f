// The outline repairs the validation panel offers: each is one undoable
// action over the selected glyphs' layers.
#include "project/actiontypes.h"
#include "project/truetypefontmanager.h"

namespace vf {

bool TTrueTypeFontManager::ActionOutlineRemoveDuplicateElements() {
  return PerformActionByType(TActionType::atOutlineValidationRemoveDuplicateElements, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ActionOutlineRemoveRedundantPoints() {
  return PerformActionByType(TActionType::atOutlineValidationRemoveRedundantPoints, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ActionOutlineAddOnCurveExtremes() {
  return PerformActionByType(TActionType::atOutlineValidationAddOnCurveExtremes, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ActionOutlineFixDuplicateKnots() {
  return PerformActionByType(TActionType::atOutlineValidationFixDuplicateKnots, TSelectionTarget::stAllLayers);
}

}  // namespace vf
