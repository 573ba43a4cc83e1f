/*
 * Produces a glyph's name from its code points and its code points from its name, and writes the
 * result into the glyph properties panel. BindGlyphPropertiesButtons stores closures on the frame.
 * Each one looks up the current font afresh when it runs, and the two generating hooks the
 * selected glyph too, so they follow the active window. The two Generated functions only compute
 * text; CommitGeneratedText then passes it through the panel's field commit.
 */
#include "app/glyphpropertiesbuttons.h"

#include <QDialog>
#include <QLineEdit>

#include "app/addcharactertoglyphindexmappingform.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/characterselection.h"
#include "fontdata/glyphnames.h"
#include "foundation/codepointnotation.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/glyphpropertiesframe.h"

namespace vf {

// The sources are tried in order and a later one runs only while the name is still empty. Text
// that doesn't parse, or parses to no characters, is no error: the glyph index decides then.
std::string GeneratedGlyphName(TFontContainer& aFont, TGlyphContainer& aGlyph, const std::string& aCodePoints) {
  TCharacterSelection typed;
  std::string name;
  if (typed.TryAssignCharactersEx(aCodePoints) && typed.Count() > 0) name = GetGlyphNameForCodePoint(typed[0], {});
  if (name.empty()) name = aFont.GenerateGlyphNameBasic(aGlyph.GlyphIndex());
  if (name.empty() && aGlyph.GlyphIndex() == 0) name = ".notdef";
  return name;
}

// On false aCodePoints is left as it was, so the caller must not commit it. An empty text with
// true is a real result that clears the field.
bool GeneratedCodePoints(const TGlyphContainer& aGlyph, const std::string& aName, std::string& aCodePoints) {
  if (aGlyph.GlyphIndex() == 0 && aName == ".notdef") {
    aCodePoints.clear();
    return true;
  }
  const int32_t codePoint = GlyphNameToCodePoint(aName);
  if (codePoint < 0) return false;
  aCodePoints = CodePointToStr(codePoint);
  return true;
}

int32_t RunSelectCharacterDialog(QWidget* aOwner, TFontContainer& aFont, int32_t aPreselected) {
  TAddCharacterToGlyphIndexMappingForm form(aOwner);
  // The preselection is set before Initialize, and SelectedCharacter is read back only after
  // Finalize, which a cancelled dialog never reaches.
  form.SelectedCharacter = aPreselected;
  form.Initialize(&aFont);
  if (form.exec() != QDialog::Accepted) return -1;
  form.Finalize();
  return form.SelectedCharacter;
}

namespace {

// aEdit shows aText and is committed as if the user had typed it.
void CommitGeneratedText(TGlyphPropertiesFrame& aFrame, QLineEdit* aEdit, const std::string& aText) {
  aEdit->setText(QString::fromStdString(aText));
  // QLineEdit::setText resets the modified flag, so it has to be set again afterwards and before
  // the commit.
  aEdit->setModified(true);
  aFrame.CommitField(aEdit);
}

}  // namespace

// The closures keep plain pointers to the frame and the form info, so both must live as long as
// the hooks can be called.
void BindGlyphPropertiesButtons(
    TGlyphPropertiesFrame& aFrame, TActiveFormInfo& aInfo, std::function<void(const std::string& aMessage)> aError,
    std::function<int32_t(TFontContainer& aFont, int32_t aPreselected)> aSelectCharacter) {
  TGlyphPropertiesFrame* frame = &aFrame;
  TActiveFormInfo* info = &aInfo;
  aFrame.OnGenerateName = [frame, info, aError] {
    TTrueTypeFontManager* manager = info->FontManager();
    // A glyph is looked up only when there is a manager, so a non-null glyph also proves that
    // manager can be dereferenced below.
    TGlyphContainer* glyph = manager ? info->SelectedGlyph() : nullptr;
    if (!glyph) return;
    TFontContainer& font = manager->FontContainer();
    if (font.IsSymbol()) {
      if (aError) aError(kGenerateNameSymbolError);
      return;
    }
    const std::string name = GeneratedGlyphName(font, *glyph, frame->edCodePoints->text().toStdString());
    if (!name.empty()) CommitGeneratedText(*frame, frame->edName, name);
  };
  aFrame.OnGenerateCodePoint = [frame, info] {
    TTrueTypeFontManager* manager = info->FontManager();
    TGlyphContainer* glyph = manager ? info->SelectedGlyph() : nullptr;
    if (!glyph || manager->FontContainer().IsSymbol()) return;
    std::string codePoints;
    if (GeneratedCodePoints(*glyph, frame->edName->text().toStdString(), codePoints))
      CommitGeneratedText(*frame, frame->edCodePoints, codePoints);
  };
  aFrame.OnSelectCharacter = [info, aSelectCharacter](int32_t aPreselected) -> int32_t {
    TTrueTypeFontManager* manager = info->FontManager();
    if (!manager || !aSelectCharacter) return -1;
    return aSelectCharacter(manager->FontContainer(), aPreselected);
  };
}

}  // namespace vf
