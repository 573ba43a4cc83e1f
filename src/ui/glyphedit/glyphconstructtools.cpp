// The glyph editor's construction tools: pen, shapes, freehand, knife,
// measure and paint bucket.
#include "ui/glyphedit/controllerglyph.h"

namespace vf {

void TControllerGlyph::CancelTool() {}

void TControllerGlyph::ApplyNewUserDefinedContour() {}

void TControllerGlyph::ApplyBackNewUserDefinedContour() {}

void TControllerGlyph::FreeDrawUndo() {}

}  // namespace vf
