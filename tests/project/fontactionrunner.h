// What the font-level action tests share: a controller with a font read
// from a file, a typed run of one action through the selection-action
// runner, and a look at the undo history.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "project/actionbase.h"
#include "project/fontactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"

namespace vf::test {

class TFontActionRunner {
public:
  // aRelativePath under /usr/share/fonts; an empty path leaves a new font.
  // Without aLazyMasters the read makes every glyph's master at once.
  explicit TFontActionRunner(const std::string& aRelativePath, bool aLazyMasters = true)
      : fManager(std::make_unique<TTrueTypeFontManager>()) {
    RegisterFontActionClasses();
    AppSettings().EditAcrossLayers = false;
    if (aRelativePath.empty()) {
      Font().Init(false, 8);
      return;
    }
    const std::string path = SystemFont(aRelativePath);
    if (path.empty()) {
      ADD_FAILURE() << aRelativePath << " is not installed";
      Font().Init(false, 8);
      return;
    }
    TOpenTypeImporter importer(Font());
    importer.LazyMasters = aLazyMasters;
    importer.ImportFromFile(path);
  }

  TTrueTypeFontManager& Manager() { return *fManager; }
  TFontContainer& Font() { return fManager->FontContainer(); }
  int UndoCount() { return fManager->UndoRedoRepeat().UndoCount(); }

  int Glyph(const std::string& aName) {
    const int32_t index = Font().GlyphIndexByName(aName);
    if (index < 0) ADD_FAILURE() << "no glyph " << aName;
    return index;
  }
  void Select(const std::vector<int>& aGlyphs) {
    fManager->SelectedGlyphList().Clear();
    for (int g : aGlyphs) fManager->SelectedGlyphList().SetSelected(g, true);
  }

  template <class T>
  bool Run(TActionType aType, const std::function<void(T&)>& aSetup = {},
           TSelectionTarget aTarget = TSelectionTarget::stFont) {
    std::unique_ptr<TActionBase> action = fManager->CreateAction(aType, aTarget);
    T* typed = dynamic_cast<T*>(action.get());
    EXPECT_NE(typed, nullptr) << action->ClassName();
    if (!typed) return false;
    if (aSetup) aSetup(*typed);
    return fManager->PerformSelectionAction(*action);
  }

  void Undo() { fManager->PerformUndo(); }
  void Redo() { fManager->PerformRedo(); }

private:
  std::unique_ptr<TTrueTypeFontManager> fManager;
};

}  // namespace vf::test
