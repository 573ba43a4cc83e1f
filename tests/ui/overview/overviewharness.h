// An overview as its window wires it, for the tests of the tree, the
// selection and position helpers and the search: the category tree, the
// glyph list and the selection helper over a font controller; focusing a
// category executes it into the list. Images of widgets go to the folder
// named by VF_GRAB_DIR when it is set.
#pragma once

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vfpaths.h"

#include "foundation/unicodereferencedata.h"
#include "layout/layoutservices.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "ui/overview/categories.h"
#include "ui/overview/categorytree.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"

namespace vf::test {

inline QApplication& OverviewHarnessApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_ui_overview";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  InstallQtDrawing();
  RegisterLayoutServices();
  LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
  return *app;
}

// Saves aImage as <VF_GRAB_DIR>/<aName>.png when the variable is set.
inline void GrabOverviewImage(const QImage& aImage, const std::string& aName) {
  const char* folder = std::getenv("VF_GRAB_DIR");
  if (folder && *folder) aImage.save(QString::fromStdString(std::string(folder) + "/" + aName + ".png"));
}

struct TOverviewHarness : ICategoryFrameOwner {
  TOverviewHarness() {
    OverviewHarnessApplication();
    fFrame = std::make_unique<TFrameCategory>();
    fList = std::make_unique<TGlyphListView>();
    fHelper = std::make_unique<TFontOverViewFrmSelectionHelper>(fFrame.get(), &fManager, fList.get());
    fFrame->SetOwnerFrame(this);
    fFrame->OnCatChange = [this](TFrameCategory&, TAbstractCategory& aCategory) {
      fExecuted.push_back(&aCategory);
      auto set = std::make_unique<TResultSet>();
      aCategory.Execute(*set, Font());
      fList->SetResultSet(std::move(set));
    };
  }
  ~TOverviewHarness() override {
    fHelper.reset();
    fList.reset();
    fFrame.reset();
  }
  TFontContainer& Font() { return fManager.FontContainer(); }
  // Imports the font file and shows the tree, all glyphs listed.
  void Open(const std::string& aFileName) {
    TOpenTypeImporter(Font()).ImportFromFile(aFileName);
    Show();
  }
  void Show() {
    fList->AssignFont(&Font());
    fFrame->Initialize();
    fFrame->RecalculateCategories(Font(), true);
  }
  int ItemOfGlyph(int32_t aGlyphIndex) const {
    for (int i = 0; i < fList->ItemCount(); ++i)
      if (fList->Row(i)->GlyphIndex() == aGlyphIndex) return i;
    return -1;
  }
  std::vector<int32_t> SelectedGlyphIndexes() const {
    std::vector<int32_t> indexes;
    for (int item : fList->SelectedItems()) indexes.push_back(fList->Row(item)->GlyphIndex());
    return indexes;
  }
  // The first category of the tree of that name (English).
  TAbstractCategory* CategoryNamed(const std::string& aName) const {
    return FindCategory(fFrame->CategoryManager().RootItem(), aName);
  }

  bool GlyphListDragging() const override { return fDragging; }
  TFontOverViewFrmSelectionHelper* CategorySelectionHelper() const override { return fHelper.get(); }

  TTrueTypeFontManager fManager;
  std::unique_ptr<TFrameCategory> fFrame;
  std::unique_ptr<TGlyphListView> fList;
  std::unique_ptr<TFontOverViewFrmSelectionHelper> fHelper;
  std::vector<TAbstractCategory*> fExecuted;
  bool fDragging = false;

private:
  static TAbstractCategory* FindCategory(TAbstractCategory& aParent, const std::string& aName) {
    for (int i = 0; i < aParent.SubCategories().Count(); ++i) {
      TAbstractCategory& child = aParent.SubCategories()[i];
      if (child.Name() == aName) return &child;
      if (TAbstractCategory* found = FindCategory(child, aName)) return found;
    }
    return nullptr;
  }
};

}  // namespace vf::test
