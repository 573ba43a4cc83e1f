// The glyph editor's key bindings.
#include "ui/glyphedit/controllerglyph.h"

namespace vf {

void TControllerGlyph::FormKeyDown(int& /*aKey*/, TShiftState /*aShift*/, bool /*aKeypad*/) {}

void TControllerGlyph::FormKeyUp(int& /*aKey*/, TShiftState /*aShift*/, bool /*aKeypad*/) {}

void TControllerGlyph::FormKeyPress(char32_t /*aChar*/) {}

}  // namespace vf
