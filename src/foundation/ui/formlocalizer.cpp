/*
 * Walks the object tree of a window, builds a translation key for each named component and passes
 * the component to the handlers. A shared list of windows and frames already done keeps one from
 * being localized twice; a global localization empties the list and starts again from the
 * top-level windows. Frames begin a key of their own wherever they sit, and nested windows are
 * left to their own localization.
 */
#include "foundation/ui/formlocalizer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "foundation/languagemanager.h"
#include "foundation/ui/baseform.h"
#include "foundation/ui/localizationhandlers.h"
#include "foundation/ui/mainthreadpump.h"

namespace vf {

namespace {

// The windows and frames localized since the last global localization.
std::vector<QPointer<QWidget>>& MainControls() {
  // A QPointer becomes null when its widget is destroyed, so a new widget at the same address is
  // not taken for one already done.
  static std::vector<QPointer<QWidget>> controls;
  return controls;
}

bool IsFrame(const QObject* aObject) { return qobject_cast<const TQSBaseFrame*>(aObject) != nullptr; }

void LocalizeOne(const std::string& aPrefix, const std::string& aName, QObject* aComponent) {
  TLanguageManager& manager = LanguageManager();
  // Collecting comes before applying, so what is recorded is the text the component has before
  // this entry changes it.
  if (manager.Collect()) {
    TLocalizationProperties found;
    TLocalizationHandlers::Collect(aComponent, found);
    manager.CollectComponent(aPrefix + "." + aName, found);
  }
  if (const TDetailedTranslationItem* item = manager.FindElement(aPrefix, aName))
    TLocalizationHandlers::Apply(aComponent, *item);
}

// Everything below aParent that the window or frame of aOwnerKey owns.
void WalkOwned(const std::string& aOwnerKey, QObject* aParent) {
  const QObjectList children = aParent->children();  // a copy: handlers may add children
  for (QObject* child : children) {
    // A window that is merely a child object here has its own key, so neither it nor its contents
    // belong to this owner.
    if (IsFormWidget(child)) continue;
    if (IsFrame(child)) {
      // The frame leaves aOwnerKey behind and is keyed under "Frames". Going through the list also
      // makes its later polish event do nothing.
      TFormLocalizer::PerformLocalization(static_cast<QWidget*>(child));
      continue;
    }
    const std::string name = TFormLocalizer::ComponentName(child);
    if (!name.empty()) LocalizeOne(aOwnerKey, name, child);
    // The key passed down stays the owner's: a button inside a named group box is found under the
    // window's key plus the button's name, without the group box.
    WalkOwned(aOwnerKey, child);
  }
}

}  // namespace

void TFormLocalizer::Install() {
  LanguageManager().SetGlobalLocalizer(&TFormLocalizer::LocalizeAllWindows);
  InstallMainThreadPump();
}

std::string TFormLocalizer::ComponentName(const QObject* aComponent) {
  if (IsFormWidget(aComponent) || IsFrame(aComponent)) {
    // The name is that of the nearest class with Q_OBJECT: "vf::TQSBaseForm" loses its namespace
    // and the "T" and becomes "QSBaseForm".
    std::string name = aComponent->metaObject()->className();
    size_t colons = name.rfind("::");
    if (colons != std::string::npos) name.erase(0, colons + 2);
    if (!name.empty() && name[0] == 'T') name.erase(0, 1);
    return name;
  }
  const QString name = aComponent->objectName();
  return name.startsWith(QLatin1String("qt_")) ? std::string() : name.toStdString();
}

void TFormLocalizer::PerformLocalization(const std::string& aPrefix, QObject* aComponent) {
  const std::string name = ComponentName(aComponent);
  if (name.empty()) return;
  LocalizeOne(aPrefix, name, aComponent);
  const bool owner = IsFormWidget(aComponent) || IsFrame(aComponent);
  // A window or frame adds its name to the prefix for what it owns; another component hands its
  // own prefix on.
  WalkOwned(owner ? aPrefix + "." + name : aPrefix, aComponent);
}

void TFormLocalizer::PerformLocalization(QWidget* aForm) {
  auto& controls = MainControls();
  if (std::find(controls.begin(), controls.end(), aForm) != controls.end()) return;
  // Entered before the walk, so a request for the same window during the walk returns at once.
  controls.push_back(aForm);
  PerformLocalization(IsFrame(aForm) ? "Frames" : "Forms", aForm);
}

void TFormLocalizer::PerformLocalization(QWidget* aForm, QObject* aComponent) {
  // Does not consult the list, so it works for a window already localized and can be repeated.
  PerformLocalization("Forms." + ComponentName(aForm), aComponent);
}

void TFormLocalizer::CancelLocalization(QWidget* aForm) {
  auto& controls = MainControls();
  controls.erase(std::remove_if(controls.begin(), controls.end(),
                                [&](const QPointer<QWidget>& p) { return p.isNull() || p == aForm; }),
                 controls.end());
}

void TFormLocalizer::LocalizeAllWindows() {
  // Without this the one-argument PerformLocalization would return at once for windows and frames
  // done under the previous language.
  MainControls().clear();
  // Top-level widgets exist only under a QApplication; a program with just a core application
  // stops here.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (IsFormWidget(w)) PerformLocalization(w);
}

TTextMeasurer TFormLocalizer::TextMeasurer() {
  return [](const std::string& aText, bool aWordWrap, int aWidth, int aHeight) {
    // The image serves only as a device of fixed resolution: 3780 dots per metre is about 96 per
    // inch, so the result does not depend on the screen's resolution.
    QImage canvas(1200, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.setDotsPerMeterX(3780);  // 96 dots per inch
    canvas.setDotsPerMeterY(3780);
    QFontMetrics metrics(QApplication::font(), &canvas);
    const int flags = aWordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    QRect r = metrics.boundingRect(QRect(0, 0, aWidth, aHeight), flags, QString::fromStdString(aText));
    return TTextExtent{r.width(), r.height()};
  };
}

}  // namespace vf
