// Variable-font definitions: the list of extra variable fonts an export
// makes, replaced as one undo step.
#include <memory>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "variation/variablefonts.h"

namespace vf {

bool TTrueTypeFontManager::ApplyVariableFonts(const TVFVariableFonts& aFonts) {
  TVFVariableFonts& own = fFontContainer->VariableFonts();
  if (own.SameAs(aFonts)) return false;
  UndoBeginUpdate("Variable Font Subsets");
  try {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreVariableFonts);
    own.SaveToStream(record);
    own.Assign(aFonts);
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
  return true;
}

void TTrueTypeFontManager::RestoreVariableFonts(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  // A damaged record raises before the font's own list changes.
  TVFVariableFonts stored;
  stored.LoadFromStream(aStream);
  TVFVariableFonts& own = fFontContainer->VariableFonts();
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreVariableFonts);
  own.SaveToStream(inverse);
  own.Assign(stored);
}

}  // namespace vf
