// The feature-set tree's tests: the application with the layout services, a
// small feature set made by hand, the feature sets of real fonts, the modal
// dialogs answered from a timer, and images of widgets written to the folder
// named by VF_GRAB_DIR when it is set.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "vfpaths.h"

#include "fontdata/opentypetags.h"
#include "font/fontcontainer.h"
#include "foundation/unicodereferencedata.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf::test {

inline QApplication& FeatureTreeApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_ui_designer_tree";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  InstallQtDrawing();
  RegisterLayoutServices();
  LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
  return *app;
}

// Saves the widget's image as <VF_GRAB_DIR>/<aName>.png when the variable is set.
inline void GrabFeatureTreeWidget(QWidget& aWidget, const std::string& aName) {
  const char* folder = std::getenv("VF_GRAB_DIR");
  if (!folder || !*folder) return;
  aWidget.grab().save(QString::fromStdString(std::string(folder) + "/" + aName + ".png"));
}

// The dark palette the images of the designer's widgets are also made in.
inline QPalette FeatureTreeDarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(55, 55, 58));
  dark.setColor(QPalette::ButtonText, Qt::white);
  dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

// A font's feature set as the importer reads it.
struct TFeatureTreeFont {
  explicit TFeatureTreeFont(const std::string& aFileName) {
    FeatureTreeApplication();
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(aFileName);
    Set().UpdateReferenceCounters();
  }
  TOpenTypeFeatureSet& Set() { return fManager.FontContainer().GetFeatureSet(); }
  TTrueTypeFontManager fManager;
};

// A hand-made set: latn (default language and TRK), arab (default), the
// features kern (two lookups, in both latin language systems), liga and
// ss02/ss10 under latn's default, and one unused lookup.
struct TSmallFeatureSet {
  TSmallFeatureSet() {
    FeatureTreeApplication();
    fLatn = fSet.AddScript(OTTag("latn"));
    fLatnDefault = fSet.AddLanguage(*fLatn, DefaultLanguageSystemTag);
    fTrk = fSet.AddLanguage(*fLatn, OTTag("TRK"));
    fArab = fSet.AddScript(OTTag("arab"));
    fArabDefault = fSet.AddLanguage(*fArab, DefaultLanguageSystemTag);
    fKern = AddFeature("kern");
    fLiga = AddFeature("liga");
    fSs10 = AddFeature("ss10");
    fSs02 = AddFeature("ss02");
    fPair1 = AddLookup(TLookupKind::lkPairAdjustment);
    fPair2 = AddLookup(TLookupKind::lkPairAdjustment);
    fLigature = AddLookup(TLookupKind::lkLigature);
    fAlternate = AddLookup(TLookupKind::lkAlternate);
    fUnused = AddLookup(TLookupKind::lkSingleSubstitution);
    fKern->fLookups.Add(fPair1);
    fKern->fLookups.Add(fPair2);
    fLiga->fLookups.Add(fLigature);
    fSs02->fLookups.Add(fAlternate);
    fSs10->fLookups.Add(fAlternate);
    for (TOpenTypeFeatureLanguage* l : {fLatnDefault, fTrk}) l->fFeatures.Add(fKern);
    for (TOpenTypeFeature* f : {fLiga, fSs10, fSs02}) fLatnDefault->fFeatures.Add(f);
    fArabDefault->fFeatures.Add(fKern);
    fSet.UpdateReferenceCounters();
  }
  TOpenTypeFeature* AddFeature(const char* aTag) {
    TOpenTypeFeature* feature = fSet.AddFeature(OTTag(aTag), false);
    fSet.fFeatures.ForceUniqueName(*feature);
    return feature;
  }
  TAbstractFeatureSetLookup* AddLookup(TLookupKind aKind) {
    TAbstractFeatureSetLookup* lookup = fSet.AddLookup(aKind);
    fSet.fLookups.InitForFirstUse(*lookup);
    return lookup;
  }

  TOpenTypeFeatureSet fSet;
  TOpenTypeFeatureScript* fLatn;
  TOpenTypeFeatureScript* fArab;
  TOpenTypeFeatureLanguage* fLatnDefault;
  TOpenTypeFeatureLanguage* fTrk;
  TOpenTypeFeatureLanguage* fArabDefault;
  TOpenTypeFeature* fKern;
  TOpenTypeFeature* fLiga;
  TOpenTypeFeature* fSs10;
  TOpenTypeFeature* fSs02;
  TAbstractFeatureSetLookup* fPair1;
  TAbstractFeatureSetLookup* fPair2;
  TAbstractFeatureSetLookup* fLigature;
  TAbstractFeatureSetLookup* fAlternate;
  TAbstractFeatureSetLookup* fUnused;
};

// The first node (display order) with that text; none when there is none.
inline TFeatureTreeNode* FeatureTreeNodeNamed(TFeatureTreeNodes& aNodes, const std::string& aText,
                                              const TFeatureTreeNode* aUnder = nullptr) {
  TFeatureTreeNode* found = nullptr;
  aNodes.Walk([&](TFeatureTreeNode& aNode) {
    if (NodeDisplayText(aNode) != aText) return true;
    for (const TFeatureTreeNode* n = &aNode; n; n = n->Parent())
      if (!aUnder || n == aUnder) {
        found = &aNode;
        return false;
      }
    return true;
  });
  return found;
}

// Answers the modal widgets that open from now on: aAnswer gets each new
// active modal widget and returns true when it is done with answering.
class TModalAnswerer {
public:
  explicit TModalAnswerer(std::function<bool(QWidget&)> aAnswer) : fAnswer(std::move(aAnswer)) {
    fTimer.setInterval(5);
    QObject::connect(&fTimer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->property("vfAnswered").toBool()) return;
      modal->setProperty("vfAnswered", true);
      if (fAnswer(*modal)) fTimer.stop();
    });
    fTimer.start();
  }
  // Answers message boxes with aButton (recording their texts) and runs
  // aOther on any other dialog.
  static std::function<bool(QWidget&)> Boxes(std::vector<std::string>& aTexts, QMessageBox::StandardButton aButton,
                                            std::function<void(QWidget&)> aOther = {}) {
    return [&aTexts, aButton, aOther](QWidget& aWidget) {
      if (auto* box = qobject_cast<QMessageBox*>(&aWidget)) {
        aTexts.push_back(box->text().toStdString());
        QAbstractButton* button = box->button(aButton);
        if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
        QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
      } else if (aOther) {
        aOther(aWidget);
      }
      return false;
    };
  }

private:
  std::function<bool(QWidget&)> fAnswer;
  QTimer fTimer;
};

}  // namespace vf::test
