// The View menu and the Drawing, Grid and Overview toolbars: display modes,
// fill levels, zoom, the view settings of the active font, and the drawing
// tools of the active glyph window.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "foundation/appsettings.h"
#include "project/anchorsettings.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditservices.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphlistsorter.h"
#include "ui/overview/glyphlistview.h"

namespace vf {

// Turns clicks in menus and toolbars into changes of the application settings, the active font's
// project or the controller of the active glyph window, and then updates the windows that show the
// result. Actions are found by name, so a menu item can trigger the toolbar button that does the
// work, and both run one handler. The zoom box is shared: with a font window active it holds whole
// cell sizes, with a glyph window percentages. The two toolbar builders need their toolbars to
// exist already under fixed object names.
const TFillLevel kFillLevels[6] = {{"miFillNoFill", "No Fill", -1},         {"miFill5", "5% Opacity", 13},
                                   {"miFill10", "10% Opacity", 26},         {"miFill20", "20% Opacity", 51},
                                   {"miFill40", "40% Opacity", 102},        {"miFillSolid", "Solid", 255}};

namespace {

// UpdateZoomList splits both lists at the semicolons. These entries have the form that
// ParseGlyphZoomText reads: "25%" stands for the factor 0.25, before the clamp to the zoom limits.
constexpr const char* kGlyphZoomList = "1%;5%;10%;25%;50%;75%;100%;200%;300%;400%;500%;1000%;2500%;5000%";
// Whole numbers without a percent sign, because ZoomFactorSelected reads them with toInt for a
// font window. An entry such as "12.5" or "50%" would be ignored there.
constexpr const char* kCellZoomList = "12;14;16;18;20;22;24;26;28;36;48;72;128";

// The tools that the shared tool handler checks exactly when clicked.
constexpr const char* kExclusiveTools[10] = {"btnFreehand", "btnZoomIn", "btnPaintBucket", "btnMeasure",
                                             "btnSelection", "btnHand", "btnMSIKnife", "btnFreeDraw",
                                             "btnNewRectangle", "btnNewEllipse"};

// Keys the zoom box passes on in a font overview.
class TZoomKeyFilter : public QObject {
public:
  // The filter keeps plain references, so the commands object and the window must outlive it. The
  // parent owns the filter and deletes it.
  TZoomKeyFilter(TMainCommands& aCommands, TMainFormVellumforge& aWindow, QObject* aParent)
      : QObject(aParent), fCommands(aCommands), fWindow(aWindow) {}

protected:
  // Returning true swallows the key, returning false hands it on to the line edit. Return and
  // Enter are handled for both kinds of window; the restriction to digits applies only while a
  // font window is active.
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    if (aEvent->type() != QEvent::KeyPress) return QObject::eventFilter(aWatched, aEvent);
    auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      fCommands.ZoomFactorSelected();
      // The key ends here, so the combo box does not see it and report the same text again through
      // textActivated, which would apply the zoom twice.
      return true;
    }
    // A glyph zoom may need a decimal separator or a percent sign, so no key is held back outside
    // a font window.
    if (!fWindow.ActiveFormInfo().IsFont()) return false;
    const int k = key->key();
    // Digits from the number pad have the same key codes and pass too. Letters, signs and
    // separators do not, which keeps typed cell sizes to whole numbers.
    const bool allowed = k == Qt::Key_Backspace || k == Qt::Key_Tab || (k >= Qt::Key_0 && k <= Qt::Key_9);
    return !allowed;
  }

private:
  TMainCommands& fCommands;
  TMainFormVellumforge& fWindow;
};

}  // namespace

// Formats a factor as a percentage in the user's locale, with two decimals for small values and
// none for large ones. With English settings 1.5 gives "150.00%".
QString GlyphZoomText(double aFactor, bool aFromZoomEvent) {
  // The two callers differ only at the limit itself: a factor of exactly 9.99 gives "999%" from a
  // zoom event but "999.00%" otherwise.
  const bool whole = aFromZoomEvent ? aFactor >= 9.99 : aFactor > 9.99;
  return QLocale().toString(aFactor * 100, 'f', whole ? 0 : 2) + QLatin1Char('%');
}

// Reads a percentage with or without the sign and returns the clamped factor. On false aFactor
// keeps its old value, so the caller must not use it as a result.
bool ParseGlyphZoomText(const QString& aText, double& aFactor) {
  QString text = aText.trimmed();
  if (text.endsWith(QLatin1Char('%'))) text.chop(1);
  // The second trim removes a space that stood before the sign, as in "150 %".
  text = text.trimmed();
  bool ok = false;
  double percent = QLocale().toDouble(text, &ok);
  // Text that the user's locale can't read gets a second try with the C locale, whose decimal
  // separator is a point.
  if (!ok) percent = QLocale::c().toDouble(text, &ok);
  // Qt can read "inf" and "nan" as numbers. NaN compares false with everything and would slip
  // through the test for zero or less, so both are turned into a refused value here, as is
  // unreadable or empty text.
  if (!ok || !std::isfinite(percent)) percent = -1;
  // A factor of zero or less shows nothing; such input is refused.
  if (percent <= 0) return false;
  // "150" gives 1.5. Positive values beyond the limits are not refused but moved to the nearest
  // limit.
  aFactor = std::clamp(percent / 100, kMinGlyphZoomFactor, kMaxGlyphZoomFactor);
  return true;
}

// ---- refreshes ----

void TMainCommands::FullRedraw() {
  // The widest refresh: font windows, glyph windows, then menus and tool windows with mcAny. It
  // suits settings that can alter glyph drawing anywhere.
  fWindow.UpdateAllFontWindows();
  fWindow.UpdateAllGlyphForms();
  fWindow.UpdateMenuAndToolWindows({TModelChange::mcAny});
}

// Fill changes reach the tool windows only when fill applies everywhere. aApplyAllToggled forces
// the full redraw because, when that option has just been switched off, the setting already reads
// false while the tool windows still show the fill.
void TMainCommands::FillRefresh(bool aApplyAllToggled) {
  if (aApplyAllToggled || AppSettings().GlyphFillApplyAll) return FullRedraw();
  fWindow.UpdateAllFontWindows();
  fWindow.UpdateAllGlyphForms();
  Refresh();
}

// Runs aToggle only if a font is active. Callers rely on this: they may pass a closure that holds
// a null project, which is then never called.
void TMainCommands::ToggleProjectFlag(const std::function<void()>& aToggle, bool aRepaint) {
  if (!fWindow.ActiveFontManager()) return;
  aToggle();
  if (aRepaint) fWindow.UpdateActiveGlyphForms();
  Refresh();
}

// ---- the View menu ----

void TMainCommands::AddViewItems(QMenu& aView) {
  // The new items come first; the menu's own (panels, toolbars, theme)
  // move behind them.
  const QList<QAction*> own = aView.actions();
  // The list of the menu's own actions was copied before this point. Taken later, it would contain
  // the new items as well, and the loop at the end would move them too.
  QMenu& items = aView;
  // Adds an item that is checkable unless the caller says otherwise, and returns it for further
  // setup such as a shortcut.
  auto add = [this](QMenu& aMenu, const char* aName, const char* aCaption, std::function<void()> aAction,
                    bool aCheckable = true) {
    QAction* action = AddItem(aMenu, aName, aCaption, std::move(aAction));
    action->setCheckable(aCheckable);
    return action;
  };
  // The submenu's action is entered in fItems by hand because addMenu creates it, not AddItem.
  // That makes it reachable by name like the other items.
  auto submenu = [this](QMenu& aParent, const char* aName, const char* aCaption) {
    QMenu* menu = aParent.addMenu(QString::fromUtf8(aCaption));
    menu->menuAction()->setObjectName(QString::fromLatin1(aName));
    fItems[aName] = menu->menuAction();
    return menu;
  };
  // Looks the project up at the time of the click, since the active font can change after the menu
  // is built. The result is null without an active font.
  auto project = [this]() -> TVellumforgeProject* {
    TTrueTypeFontManager* manager = fWindow.ActiveFontManager();
    return manager ? &manager->Project() : nullptr;
  };

  QMenu* selection = submenu(items, "miViewSelectionMode", "&Selection Mode");
  add(*selection, "miViewModeContour", "&Contour", [this] { SetSelectionMode(0); });
  add(*selection, "miViewModePoint", "&Point", [this] { SetSelectionMode(1); });
  QMenu* colour = submenu(items, "miViewModeColor", "Colo&r Mode");
  // Monochrome and Contour both pass 0, so they select the same element mode; the colour entries
  // pass 2 and 3.
  add(*colour, "miViewColorModeMono", "Monochrome", [this] { SetSelectionMode(0); });
  add(*colour, "miViewColorModeCOLR", "Color COLR", [this] { SetSelectionMode(2); });
  add(*colour, "miViewColorModeSVG", "Color SVG", [this] { SetSelectionMode(3); });
  QMenu* display = submenu(items, "miViewGlyphDisplayMode", "Glyph &Display Mode");
  const char* drawItems[4][2] = {{"miViewDrawModeColorAuto", "Auto"},
                                 {"miViewDrawModeMono", "Monochrome"},
                                 {"miViewDrawModeColorCOLR", "Color COLR"},
                                 {"miViewDrawModeColorSVG", "Color SVG"}};
  // The loop index is the mode number, so the rows of drawItems must stay in the order of the
  // table in SetDrawMode.
  for (int i = 0; i < 4; ++i) add(*display, drawItems[i][0], drawItems[i][1], [this, i] { SetDrawMode(i); });
  // The checks are set from the stored setting each time the submenu opens. A click flips the
  // check of the clicked item alone and would leave the former choice marked too.
  connect(display, &QMenu::aboutToShow, this, [this] {
    const auto mode = static_cast<TGlyphDrawMode>(AppSettings().GlyphDrawMode);
    SetC("miViewDrawModeColorAuto", mode == TGlyphDrawMode::gdmColorIfAvailable);
    SetC("miViewDrawModeMono", mode == TGlyphDrawMode::gdmMonochrome);
    SetC("miViewDrawModeColorCOLR", mode == TGlyphDrawMode::gdmColorCOLR);
    SetC("miViewDrawModeColorSVG", mode == TGlyphDrawMode::gdmColorSVG);
  });
  add(items, "miViewFillOutline", "&Fill Outline", [this] {
    // Only the on/off flag changes; the chosen opacity stays in GlyphFillAlpha and returns when
    // fill is switched on again.
    AppSettings().FilledOutline = !AppSettings().FilledOutline;
    FillRefresh(false);
  });
  add(items, "miViewOpenContours", "S&how as Single Stroke (CNC)", [this] {
    fWindow.UpdateAllFontWindows();
    fWindow.UpdateAllGlyphForms();
    Refresh();
  })->setVisible(false);
  items.addSeparator();
  add(items, "miViewZoomIn", "Zoom &In", [this] { ZoomIn(true); }, false)->setShortcut(QKeySequence::ZoomIn);
  add(items, "miViewZoomOut", "Zoom &Out", [this] { ZoomOut(true); }, false)->setShortcut(QKeySequence::ZoomOut);
  // The item triggers the toolbar button instead of repeating its work. The button is looked up at
  // the click, so the toolbar may be built after this menu; without the button nothing happens.
  add(items, "miViewFitonScreen", "Zoom &Reset", [this] { if (QAction* b = Item("btnCenter")) b->trigger(); }, false);
  add(items, "miViewZoomtoSelection", "&Zoom to Selected", [this] {
    if (TControllerGlyph* glyph = Glyph()) glyph->ZoomToSelection(0.75);
  }, false);
  items.addSeparator();
  // The items from here to Lock Anchors pass the click to their Grid toolbar button, which changes
  // the setting and flips its own check.
  add(items, "miViewGrid", "&Grid", [this] { if (QAction* b = Item("btnShowGrid")) b->trigger(); });
  add(items, "miViewSnaptoGrid", "Sna&p to Grid", [this] { if (QAction* b = Item("btnSnapToGrid")) b->trigger(); });
  add(items, "miViewGuidelines", "G&uidelines",
      [this] { if (QAction* b = Item("btnShowUserDefinedGuidelines")) b->trigger(); });
  add(items, "miViewSnaptoGuidelines", "S&nap to Guidelines",
      [this] { if (QAction* b = Item("btnSnapToUserDefinedGuidelines")) b->trigger(); });
  add(items, "miViewLockGuidelines", "&Lock Guidelines",
      [this] { if (QAction* b = Item("btnLockUserDefinedGuidelines")) b->trigger(); });
  add(items, "miViewMetrics", "&Metrics", [this] { if (QAction* b = Item("btnShowMetrics")) b->trigger(); });
  add(items, "miLockMetrics", "Lock M&etrics", [this] { if (QAction* b = Item("btnLockMetrics")) b->trigger(); });
  add(items, "miShowAnchors", "&Anchors", [this] { if (QAction* b = Item("btnShowAnchors")) b->trigger(); });
  add(items, "miLockAnchors", "Loc&k Anchors", [this] { if (QAction* b = Item("btnLockAnchors")) b->trigger(); });
  items.addSeparator();
  add(items, "acMaskView", "Show Mask", [this, project] {
    // The pointer is fetched while the closure is made and may be null. ToggleProjectFlag then
    // returns before it calls the closure, so the pointer is not used.
    ToggleProjectFlag([p = project()] { p->SetMaskVisible(!p->MaskVisible()); }, true);
  });
  add(items, "acMaskSnapTo", "Snap to Mask", [this, project] {
    ToggleProjectFlag([p = project()] { p->SetMaskSnapTo(!p->MaskSnapTo()); }, true);
  });
  add(items, "acViewPointsSnapTo", "Snap to Points", [this, project] {
    ToggleProjectFlag([p = project()] { p->SetElementsSnapTo(!p->ElementsSnapTo()); }, true);
  });
  add(items, "acViewRulers", "Show Rulers", [this] {
    // Rulers and scrollbars are application settings, not part of a font, so they toggle without
    // an active font and update the glyph windows of all fonts.
    AppSettings().ShowRulers = !AppSettings().ShowRulers;
    fWindow.UpdateAllGlyphForms();
    Refresh();
  });
  add(items, "acViewScrollbars", "Show Scrollbars", [this] {
    AppSettings().ShowScrollbars = !AppSettings().ShowScrollbars;
    fWindow.UpdateAllGlyphForms();
    Refresh();
  });
  QMenu* format = submenu(items, "miViewDisplayFormat", "Displa&y Format");
  for (int notation = 0; notation < 2; ++notation)
    add(*format, notation == 0 ? "miViewDisplayFormatDecimal" : "miViewDisplayFormatHexadecimal",
        notation == 0 ? "&Decimal" : "&Hexadecimal", [this, notation] {
          AppSettings().CodePointNotation = notation;
          fWindow.UpdateAllFontWindows();
          fWindow.UpdateAllGlyphForms();
          fWindow.UpdateMenuAndToolWindows({TModelChange::mcAny});
        });
  format->menuAction()->setVisible(false);
  format->menuAction()->setEnabled(false);
  items.addSeparator();
  // Removing and adding again puts each action at the end, so the menu's own items keep their
  // order and land behind the last separator. The actions themselves are not deleted.
  for (QAction* action : own) {
    aView.removeAction(action);
    aView.addAction(action);
  }
}

// aMode is an unchecked index into the table and must be 0 to 3. The menus and the mode buttons
// pass these numbers, so a change of order here changes what they do.
void TMainCommands::SetSelectionMode(int aMode) {
  static constexpr TElementSelectionMode kModes[4] = {TElementSelectionMode::smElement, TElementSelectionMode::smPoint,
                                                      TElementSelectionMode::smColorCOLR,
                                                      TElementSelectionMode::smColorSVG};
  if (TControllerGlyph* glyph = Glyph()) glyph->SetSelectionMode(kModes[aMode]);
  Refresh();
}

// aMode counts menu rows, 0 to 3, and is not the stored value. The table translates it, so the
// setting holds the enum's own number whatever the order in the menu.
void TMainCommands::SetDrawMode(int aMode) {
  static constexpr TGlyphDrawMode kModes[4] = {TGlyphDrawMode::gdmColorIfAvailable, TGlyphDrawMode::gdmMonochrome,
                                               TGlyphDrawMode::gdmColorCOLR, TGlyphDrawMode::gdmColorSVG};
  AppSettings().GlyphDrawMode = static_cast<int32_t>(kModes[aMode]);
  FullRedraw();
}

// ---- fill ----

void TMainCommands::SetFillLevel(int aLevel) {
  // aLevel indexes kFillLevels, 0 to 5. Level 3, for instance, switches fill on and stores alpha
  // 51, which is 20 percent of 255.
  TAppSettings& settings = AppSettings();
  const TFillLevel& level = kFillLevels[aLevel];
  settings.FilledOutline = level.fAlpha >= 0;
  // The negative alpha of "No Fill" is a marker and is not stored. The last opacity therefore
  // survives, and the Fill Outline button can bring it back.
  if (level.fAlpha >= 0) settings.GlyphFillAlpha = level.fAlpha;
  CheckFillLevels();
  FillRefresh(false);
}

// The flag is flipped before the refresh, which passes true so that tool windows are redrawn after
// switching off as well as on.
void TMainCommands::ToggleFillApplyAll() {
  AppSettings().GlyphFillApplyAll = !AppSettings().GlyphFillApplyAll;
  CheckFillLevels();
  FillRefresh(true);
}

// Derives the checks from the settings alone. With fill off only "No Fill" is checked; with fill
// on it is the level of equal alpha, and an alpha outside the table leaves all six unchecked.
void TMainCommands::CheckFillLevels() {
  const TAppSettings& settings = AppSettings();
  for (const TFillLevel& level : kFillLevels)
    SetC(level.fName, level.fAlpha < 0 ? !settings.FilledOutline
                                       : settings.FilledOutline && settings.GlyphFillAlpha == level.fAlpha);
  SetC("miFillApplyAll", settings.GlyphFillApplyAll);
}

// ---- zoom ----

void TMainCommands::Zoom(bool aIn, bool aFromMenu) {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  // A font window zooms its glyph cells at once and has no zoom tool to arm, so the tool buttons
  // stay as they are.
  if (info.IsFont() && info.fFrameFont) {
    info.fFrameFont->GlyphListView().ZoomGrid(aIn ? TZoomAction::zaZoomIn : TZoomAction::zaZoomOut);
    return;
  }
  TControllerGlyph* glyph = Glyph();
  if (!glyph) return;
  // The checks are set by hand here because the zoom buttons do not go through ChooseTool.
  for (const char* name : {"btnFreehand", "btnMeasure", "btnSelection", "btnHand"}) SetC(name, false);
  SetC(aIn ? "btnZoomIn" : "btnZoomOut", true);
  SetC(aIn ? "btnZoomOut" : "btnZoomIn", false);
  const TInitialZoomMode zoomMode = aIn ? TInitialZoomMode::IZM_ZoomIn : TInitialZoomMode::IZM_ZoomOut;
  // GM_ZoomInStart serves both directions, and the initial zoom mode tells them apart. A first
  // toolbar click only arms the tool; a second click on the same button zooms, as a menu call does
  // at once. Clicking the other button re-arms for the other direction.
  if (aFromMenu || (glyph->GlyphMode() == TGlyphMode::GM_ZoomInStart && glyph->InitialZoomMode() == zoomMode)) {
    // The factors are reciprocal, 1.25 times 0.8 being 1, so one step in and one step out return
    // to the same zoom unless a limit intervenes.
    glyph->ZoomByFactor(aIn ? 1.25 : 0.8);
  } else {
    glyph->SetGlyphMode(TGlyphMode::GM_ZoomInStart);
    glyph->SetInitialZoomMode(zoomMode);
  }
}

// Applies the text of the zoom box to the active window. It is reached from the Enter key through
// the key filter and from a pick in the list through textActivated.
void TMainCommands::ZoomFactorSelected() {
  if (!fZoomBox) return;
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  const QString text = fZoomBox->currentText();
  if (info.IsFont() && info.fFrameFont) {
    TGlyphListView* list = &info.fFrameFont->GlyphListView();
    if (!list || text.trimmed().isEmpty()) return;
    bool ok = false;
    const int factor = text.trimmed().toInt(&ok);
    // In a font window unreadable text is passed over silently and stays in the box, unlike the
    // glyph branch, which restores the text and beeps.
    if (!ok) return;
    list->SetFontZoomFactor(factor);
    // Through the settings, so that the overviews keep the new size.
    info.fFrameFont->GlyphListZoomChanged();
    // Shows the size read back from the list, not the typed text, so the box agrees with what the
    // list reports.
    ShowZoomText(QString::number(list->FontZoomFactor()));
    return;
  }
  TControllerGlyph* glyph = Glyph();
  if (!glyph) return;
  double factor = 0;
  if (!ParseGlyphZoomText(text, factor)) {
    // Refused input, such as "abc" or "0%", is replaced by the glyph's present zoom, and the glyph
    // itself stays unchanged.
    ShowZoomText(GlyphZoomText(glyph->ActualZoomFactor(), false));
    CommandBeep();
    return;
  }
  glyph->SetActualZoomFactor(factor);
}

// ---- tools ----

void TMainCommands::ChooseTool(QAction* aTool) {
  // Runs after the click has already flipped a checkable button, so isChecked tells the new state.
  // The tools are told apart by object name, which must match the names given when the toolbar is
  // built.
  TControllerGlyph* glyph = Glyph();
  if (!aTool || !glyph) return;
  const std::string name = aTool->objectName().toStdString();
  if (name == "btnSelection" || name == "btnHand") {
    // These act only when not on yet; a click on the checked button keeps it on.
    if (aTool->isCheckable() && !aTool->isChecked()) {
      // setChecked does not emit triggered, so this does not call the handler again.
      aTool->setChecked(true);
      return;
    }
    glyph->SetGlyphMode(name == "btnSelection" ? TGlyphMode::GM_None : TGlyphMode::GM_HandStart);
    // The comparison is by content, since name is a std::string. Checking one button clears the
    // other nine in the table.
    for (const char* tool : kExclusiveTools) SetC(tool, tool == name);
    return;
  }
  if (name == "acDrawingTextTool") {
    glyph->SetGlyphMode(TGlyphMode::GM_TextToolStarted);
    return;
  }
  // A checked tool button's click toggled it off: that tool stays on.
  if (aTool->isCheckable() && !aTool->isChecked() && name != "btnNewContour") {
    // New Contour is left out of this rule: it starts a contour with each click, whichever way its
    // check has flipped.
    aTool->setChecked(true);
    return;
  }
  if (name == "btnFreehand") glyph->SetGlyphMode(TGlyphMode::GM_FreehandStart);
  else if (name == "btnMeasure") glyph->SetGlyphMode(TGlyphMode::GM_MeasureStart);
  else if (name == "btnMSIKnife") glyph->SetGlyphMode(TGlyphMode::GM_KnifeStart);
  else if (name == "btnPaintBucket") {
    glyph->SetGlyphMode(TGlyphMode::GM_PaintBucket);
    // The palette panel is shown and then raised, because a dock that shares its place with others
    // can be visible yet lie behind another tab.
    if (QDockWidget* palette = fWindow.Panel("dpPalette")) {
      palette->show();
      palette->raise();
    }
  } else if (name == "btnFreeDraw" || name == "miInsertFreeDraw") glyph->NewFreeDraw();
  else if (name == "btnNewContour" || name == "miInsertContour") glyph->NewUserDefinedContour();
  else if (name == "btnNewRectangle") glyph->StartNewRectangle();
  else if (name == "btnNewEllipse") glyph->StartNewEllipse();
  // For a name outside the table, such as the insert commands or btnNewContour, this clears all
  // ten buttons.
  for (const char* tool : kExclusiveTools) SetC(tool, tool == name);
}

// Brings the tool buttons back in line with the glyph's mode. The first group is simply cleared;
// the second is checked by comparing the mode, so at most one of those five ends up checked.
void TMainCommands::ResetToolButtons() {
  TControllerGlyph* glyph = Glyph();
  if (!glyph) return;
  for (const char* tool : {"btnZoomIn", "btnFreehand", "btnHand", "btnFreeDraw", "btnNewRectangle", "btnNewEllipse"})
    SetC(tool, false);
  const TGlyphMode mode = glyph->GlyphMode();
  SetC("btnMeasure", mode == TGlyphMode::GM_MeasureStart);
  SetC("btnSelection", mode == TGlyphMode::GM_None);
  SetC("btnMSIKnife", mode == TGlyphMode::GM_KnifeStart);
  SetC("btnPaintBucket", mode == TGlyphMode::GM_PaintBucket);
  SetC("acDrawingTextTool", mode == TGlyphMode::GM_TextToolStarted);
  Refresh();
}

// ---- toolbars ----

void TMainCommands::BuildDrawingToolbar() {
  QToolBar* drawing = fWindow.findChild<QToolBar*>(QStringLiteral("tbDrawing"));
  QToolBar* grid = fWindow.findChild<QToolBar*>(QStringLiteral("tbGrid"));
  // Both toolbars are needed; if either is missing, neither is filled and the zoom box is not
  // created. Methods that use fZoomBox therefore test it for null.
  if (!drawing || !grid) return;
  auto add = [this](QToolBar& aBar, const char* aName, const char* aCaption, std::function<void()> aAction,
                    bool aCheckable, const char* aIcon = nullptr) {
    QAction* action = NewItem(aName, QString::fromLatin1(aCaption));
    action->setCheckable(aCheckable);
    if (aIcon) {
      const QString fallback = QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(aIcon));
      // The desktop theme's icon comes first, then the bundled SVG if that resource exists, else
      // an empty icon.
      action->setIcon(QIcon::fromTheme(QString::fromLatin1(aIcon), QFile::exists(fallback) ? QIcon(fallback) : QIcon()));
    }
    // Connected to triggered, not toggled, so checks set from code do not run the command. Only a
    // click or a call of trigger does.
    if (aAction) connect(action, &QAction::triggered, this, [aAction = std::move(aAction)] { aAction(); });
    aBar.addAction(action);
    return action;
  };
  // Keeps the bare pointer to the name until the click, so callers must pass a string literal or
  // something that lives as long.
  auto tool = [this](const char* aName) {
    return [this, aName] { ChooseTool(Item(aName)); };
  };
  add(*drawing, "btnSelection", "Selection", tool("btnSelection"), true);
  add(*drawing, "btnHand", "Hand", tool("btnHand"), true);
  add(*drawing, "btnZoomIn", "Zoom In", [this] { ZoomIn(false); }, true, "zoom-in");
  add(*drawing, "btnZoomOut", "Zoom Out", [this] { ZoomOut(false); }, true, "zoom-out");
  add(*drawing, "btnFreehand", "Freehand", tool("btnFreehand"), true);
  add(*drawing, "btnMeasure", "Measure", tool("btnMeasure"), true);
  add(*drawing, "btnMSIKnife", "Knife", tool("btnMSIKnife"), true);
  add(*drawing, "btnPaintBucket", "Paint Bucket", tool("btnPaintBucket"), true);
  add(*drawing, "acDrawingTextTool", "Text Tool", tool("acDrawingTextTool"), true);
  drawing->addSeparator();
  add(*drawing, "btnFreeDraw", "Free Draw", tool("btnFreeDraw"), true);
  add(*drawing, "btnNewContour", "New Contour", tool("btnNewContour"), true);
  add(*drawing, "btnNewRectangle", "Rectangle", tool("btnNewRectangle"), true);
  add(*drawing, "btnNewEllipse", "Ellipse", tool("btnNewEllipse"), true);
  drawing->addSeparator();
  add(*drawing, "btnColor", "Color Mode", [this] { SetSelectionMode(2); }, true);
  add(*drawing, "btnContour", "Contour Mode", [this] { SetSelectionMode(0); }, true);
  add(*drawing, "btnPoint", "Point Mode", [this] { SetSelectionMode(1); }, true);
  // The fill levels.
  QAction* fill = add(*drawing, "btnFilledOutline", "Fill Outline", [this] {
    AppSettings().FilledOutline = !AppSettings().FilledOutline;
    FillRefresh(false);
  }, true);
  fFillMenu = new QMenu(drawing);
  fFillMenu->setObjectName(QStringLiteral("FillMenu"));
  for (int level = 0; level < 6; ++level) {
    QAction* item = AddItem(*fFillMenu, kFillLevels[level].fName, kFillLevels[level].fCaption,
                            [this, level] { SetFillLevel(level); });
    item->setCheckable(true);
  }
  fFillMenu->addSeparator();
  QAction* applyAll = AddItem(*fFillMenu, "miFillApplyAll", "Apply Everywhere", [this] { ToggleFillApplyAll(); });
  applyAll->setCheckable(true);
  applyAll->setToolTip(QStringLiteral("Use fill everywhere or solely Glyph panel"));
  fFillMenu->setToolTipsVisible(true);
  // Opening the menu renews the checks, which also catches changes made through the Fill Outline
  // button or the View menu.
  connect(fFillMenu, &QMenu::aboutToShow, this, [this] { CheckFillLevels(); });
  // The menu is attached after the action is on the toolbar, as widgetForAction below needs the
  // button to exist. With MenuButtonPopup a click on the button toggles fill, and only the arrow
  // opens the levels.
  fill->setMenu(fFillMenu);
  if (auto* button = qobject_cast<QToolButton*>(drawing->widgetForAction(fill)))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  drawing->addSeparator();
  // Zoom.
  fZoomBox = new QComboBox(drawing);
  fZoomBox->setObjectName(QStringLiteral("edZoomFactor"));
  // Must come before the event filter is installed: a combo box has no line edit until it is
  // editable.
  fZoomBox->setEditable(true);
  // Typed sizes are applied but not added to the list, which keeps only the entries of
  // UpdateZoomList.
  fZoomBox->setInsertPolicy(QComboBox::NoInsert);
  fZoomBox->setMinimumContentsLength(7);
  fZoomBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The filter sits on the line edit, which receives the typed keys, and belongs to the zoom box,
  // so it is deleted with it.
  fZoomBox->lineEdit()->installEventFilter(new TZoomKeyFilter(*this, fWindow, fZoomBox));
  // textActivated comes only from a choice by the user. Refilling the list or showing another size
  // from code therefore does not zoom.
  connect(fZoomBox, &QComboBox::textActivated, this, [this] { ZoomFactorSelected(); });
  drawing->addWidget(fZoomBox);
  add(*drawing, "btnCenter", "Zoom Reset", [this] {
    TActiveFormInfo& info = fWindow.ActiveFormInfo();
    if (info.IsFont() && info.fFrameFont) {
      info.fFrameFont->GlyphListView().ZoomGrid(TZoomAction::zaZoomReset);
    } else if (TControllerGlyph* glyph = Glyph()) {
      // The button's own check flipped with the click: what it showed before decides.
      if (glyph->AutoCenterAndZoomGlyph()) glyph->SetAutoCenterAndZoomGlyph(false);
      else glyph->CenterAndZoomGlyph();
    }
    // The click has flipped the button's check whether or not a window acted on it, so Refresh
    // runs in every case.
    Refresh();
  }, true);
  add(*drawing, "btnZoomSelected", "Zoom to Selected", [this] {
    if (TControllerGlyph* glyph = Glyph()) glyph->ZoomToSelection(0.75);
  }, false);
  drawing->addSeparator();
  // Makes the handler for either direction. The glyph is looked up inside Busy at the click, so
  // the button follows the active window.
  auto step = [this](bool aNext) {
    return [this, aNext] {
      Busy([this, aNext] {
        if (TControllerGlyph* glyph = Glyph()) aNext ? glyph->GlyphNext() : glyph->GlyphPrevious();
      });
    };
  };
  add(*drawing, "btnPreviousGlyph", "Previous Glyph", step(false), false, "go-previous");
  add(*drawing, "btnNextGlyph", "Next Glyph", step(true), false, "go-next");

  // The Grid toolbar: the active font's view settings.
  auto project = [this]() -> TVellumforgeProject* {
    TTrueTypeFontManager* manager = fWindow.ActiveFontManager();
    return manager ? &manager->Project() : nullptr;
  };
  // Wraps a change of the project for a button. The project is found at the click, and
  // ToggleProjectFlag adds the repaint, if asked for, and the refresh.
  auto flip = [this, project](std::function<void(TVellumforgeProject&)> aFlip, bool aRepaint) {
    return [this, project, aFlip, aRepaint] {
      if (TVellumforgeProject* p = project()) ToggleProjectFlag([p, aFlip] { aFlip(*p); }, aRepaint);
    };
  };
  add(*grid, "btnShowGrid", "Show Grid",
      flip([](TVellumforgeProject& p) { p.Grid().SetVisible(!p.Grid().Visible()); }, true), true);
  add(*grid, "btnSnapToGrid", "Snap to Grid",
      flip([](TVellumforgeProject& p) { p.Grid().SetSnapToGrid(!p.Grid().SnapToGrid()); }, true), true);
  grid->addSeparator();
  add(*grid, "btnShowUserDefinedGuidelines", "Show Guidelines",
      flip([](TVellumforgeProject& p) { p.GuideLines().SetShowGuideLines(!p.GuideLines().ShowGuideLines()); }, true),
      true);
  add(*grid, "btnSnapToUserDefinedGuidelines", "Snap to Guidelines",
      flip([](TVellumforgeProject& p) { p.GuideLines().SetSnapGuideLines(!p.GuideLines().SnapGuideLines()); }, false),
      true);
  add(*grid, "btnLockUserDefinedGuidelines", "Lock Guidelines",
      flip([](TVellumforgeProject& p) { p.GuideLines().SetLockGuideLines(!p.GuideLines().LockGuideLines()); }, true),
      true);
  grid->addSeparator();
  // The metrics belong to the glyph window's font.
  auto metrics = [this](bool aLock) {
    return [this, aLock] {
      // Starts from the glyph window and its font manager, so with no glyph window these two
      // buttons change nothing, even if a font window is active.
      TFrameGlyph* window = GlyphWindow();
      TTrueTypeFontManager* manager = window ? window->FontManager() : nullptr;
      if (!manager) return;
      TMetricsSettings& m = manager->Project().Metrics();
      aLock ? m.SetLocked(!m.Locked()) : m.SetVisible(!m.Visible());
      fWindow.UpdateActiveGlyphForms();
      Refresh();
    };
  };
  add(*grid, "btnShowMetrics", "Show Metrics", metrics(false), true);
  add(*grid, "btnLockMetrics", "Lock Metrics", metrics(true), true);
  grid->addSeparator();
  add(*grid, "btnShowAnchors", "Show Anchors",
      flip([](TVellumforgeProject& p) { p.Anchors().SetVisible(!p.Anchors().Visible()); }, true), true);
  add(*grid, "btnLockAnchors", "Lock Anchors",
      flip([](TVellumforgeProject& p) { p.Anchors().SetLocked(!p.Anchors().Locked()); }, true), true);
  grid->addSeparator();
  add(*grid, "btnShowConnectionsBetweenPoints", "Show Connection", [this] {
    // Both point indicators are application settings, so the change goes to the glyph windows of
    // all fonts.
    AppSettings().ShowConnectionsBetweenPoints = !AppSettings().ShowConnectionsBetweenPoints;
    fWindow.UpdateAllGlyphForms();
  }, true);
  add(*grid, "btnShowFirstAndLastPoints", "Show First and Last", [this] {
    AppSettings().ShowFirstAndLastPointIndicators = !AppSettings().ShowFirstAndLastPointIndicators;
    fWindow.UpdateAllGlyphForms();
  }, true);
}

// Builds the drop-downs for grouping, sorting and captions. Grouping and sorting act on the active
// font window's list, captions on the application settings and so on all font windows.
void TMainCommands::BuildOverviewToolbar() {
  QToolBar* overview = fWindow.findChild<QToolBar*>(QStringLiteral("tbOverview"));
  if (!overview) return;
  // Finds the list anew at each use and gives null when no font window is active, so callers test
  // it.
  auto list = [this]() -> TGlyphListView* {
    TActiveFormInfo& info = fWindow.ActiveFormInfo();
    return info.IsFont() && info.fFrameFont ? &info.fFrameFont->GlyphListView() : nullptr;
  };
  auto dropDown = [this, overview](const char* aName, const char* aCaption) {
    auto* menu = new QMenu(QString::fromLatin1(aCaption), overview);
    QAction* action = menu->menuAction();
    action->setObjectName(QString::fromLatin1(aName));
    // Registered by hand, as the action belongs to the menu and was not made by NewItem or
    // AddItem.
    fItems[aName] = action;
    overview->addAction(action);
    // The button exists only once the action is on the toolbar. InstantPopup opens the menu on a
    // plain click, since the action has no command of its own.
    if (auto* button = qobject_cast<QToolButton*>(overview->widgetForAction(action)))
      button->setPopupMode(QToolButton::InstantPopup);
    return menu;
  };
  QMenu* grouping = dropDown("miGlyphOverviewGrouping", "Glyph Grouping");
  const std::tuple<const char*, const char*, TGroupColumn> groups[] = {
      {"miGlyphOverviewGroupingNo", "No Grouping", TGroupColumn::gcNone},
      {"miGlyphOverviewGroupingDefault", "Default", TGroupColumn::gcDefaultGroup},
      {"miGlyphOverviewGroupingAW", "Advance Width", TGroupColumn::gcAdvanceWidth},
      {"miGlyphOverviewGroupingLSB", "Left Side Bearing", TGroupColumn::gcLeftSideBearing},
      {"miGlyphOverviewGroupingRSB", "Right Side Bearing", TGroupColumn::gcRightSideBearing}};
  // A drop-down of column choices: each item sets its column; on opening the
  // current one is checked.
  auto columnChoices = [this, list](QMenu& aMenu, const auto& aItems, auto aGet, auto aSet) {
    for (const auto& [name, caption, column] : aItems) {
      // A plain copy, because a lambda can't capture a structured binding in C++17.
      const auto c = column;
      AddItem(aMenu, name, caption, [list, c, aSet] {
        if (TGlyphListView* view = list()) aSet(view->Sorter(), c);
      })->setCheckable(true);
    }
    // aItems is captured by copy, so the whole table lives on in the handler after the local array
    // of the builder is gone. A reference would dangle at the first opening.
    connect(&aMenu, &QMenu::aboutToShow, this, [this, list, aItems, aGet] {
      TGlyphListView* view = list();
      // Without a font window no entry is checked.
      for (const auto& [name, caption, column] : aItems) SetC(name, view && aGet(view->Sorter()) == column);
    });
  };
  columnChoices(
      *grouping, groups, [](const TGlyphListViewSorter& aSorter) { return aSorter.GroupColumn(); },
      [](TGlyphListViewSorter& aSorter, TGroupColumn aColumn) { aSorter.SetGroupColumn(aColumn); });
  QMenu* sorting = dropDown("miGlyphOverviewSorting", "Glyph Sorting");
  const std::tuple<const char*, const char*, TSortColumn> sorts[] = {
      {"miGlyphOverviewSortingGlyphName", "Glyph Name", TSortColumn::scGlyphName},
      {"miGlyphOverviewSortingGlyphIndex", "Glyph Index", TSortColumn::scGlyphIndex},
      {"miGlyphOverviewSortingCP", "Code Point", TSortColumn::scCodePoint},
      {"miGlyphOverviewSortingAW", "Advance Width", TSortColumn::scAdvanceWidth},
      {"miGlyphOverviewSortingLSB", "Left Side Bearing", TSortColumn::scLeftSideBearing},
      {"miGlyphOverviewSortingRSB", "Right Side Bearing", TSortColumn::scRightSideBearing}};
  columnChoices(
      *sorting, sorts, [](const TGlyphListViewSorter& aSorter) { return aSorter.SortColumn(); },
      [](TGlyphListViewSorter& aSorter, TSortColumn aColumn) { aSorter.SetSortColumn(aColumn); });
  QAction* toggle = NewItem("miSortingOrderToggle", QStringLiteral("Toggle Sorting Order"));
  toggle->setIcon(QIcon::fromTheme(QStringLiteral("view-sort-ascending")));
  connect(toggle, &QAction::triggered, this, [this, list] {
    if (TGlyphListView* view = list()) {
      TGlyphListViewSorter& sorter = view->Sorter();
      // Ascending becomes descending, and any other state becomes ascending.
      sorter.SetItemSortDirection(sorter.ItemSortDirection() == TSortDirection::sdAscending ? TSortDirection::sdDescending
                                                                                             : TSortDirection::sdAscending);
    }
    Refresh();
  });
  overview->addAction(toggle);
  QMenu* captions = dropDown("miGlyphOverviewCaption", "Glyph Caption");
  AddItem(*captions, "miGlyphOverviewCaptionAutomatic", "Automatic", [this] {
    // GlyphCaptionType keeps its value, but while this flag is set no caption type is shown as
    // checked.
    AppSettings().GlyphCaptionAuto = true;
    fWindow.UpdateAllFontWindows();
    Refresh();
  })->setCheckable(true);
  const std::tuple<const char*, const char*, TGlyphCaptionType> types[] = {
      {"miGlyphOverviewCaptionGlyphName", "Glyph Name", TGlyphCaptionType::gctGlyphName},
      {"miGlyphOverviewCaptionGlyphIndex", "Glyph Index", TGlyphCaptionType::gctGlyphIndex},
      {"miGlyphOverviewCaptionCP", "Code Point", TGlyphCaptionType::gctCodePoint},
      {"miGlyphOverviewCaptionUnicodeName", "Unicode Name", TGlyphCaptionType::gctUnicodeName},
      {"miGlyphOverviewCaptionCharacter", "Character", TGlyphCaptionType::gctCharacter}};
  for (const auto& [name, caption, type] : types) {
    const TGlyphCaptionType t = type;
    AddItem(*captions, name, caption, [this, t] {
      // Choosing a type also ends automatic mode; otherwise the menu would go on marking Automatic
      // and not the chosen type.
      AppSettings().GlyphCaptionAuto = false;
      AppSettings().GlyphCaptionType = static_cast<int32_t>(t);
      fWindow.UpdateAllFontWindows();
      Refresh();
    })->setCheckable(true);
  }
  // The table is copied into the handler, as the local array ends with this method.
  connect(captions, &QMenu::aboutToShow, this, [this, types] {
    const TAppSettings& settings = AppSettings();
    SetC("miGlyphOverviewCaptionAutomatic", settings.GlyphCaptionAuto);
    for (const auto& [name, caption, type] : types)
      SetC(name, !settings.GlyphCaptionAuto && settings.GlyphCaptionType == static_cast<int32_t>(type));
  });
}

// Swaps the choices when the active window changes between glyph and font. The text in the box is
// kept across the swap.
void TMainCommands::UpdateZoomList(bool aGlyphWindow) {
  if (!fZoomBox) return;
  // Saved first because clear empties the edit field too, and filling an empty combo box makes its
  // first entry current.
  const QString text = fZoomBox->currentText();
  fZoomBox->clear();
  fZoomBox->addItems(QString::fromLatin1(aGlyphWindow ? kGlyphZoomList : kCellZoomList).split(QLatin1Char(';')));
  // The whole list at once, without a scroll bar.
  fZoomBox->setMaxVisibleItems(fZoomBox->count());
  ShowZoomText(text);
}

// Puts a text in the box without applying it as a zoom.
void TMainCommands::ShowZoomText(const QString& aText) {
  if (!fZoomBox) return;
  // The list's item of the size in use is its current one, so that the
  // opened list marks it; other sizes leave no item current.
  const QSignalBlocker blocker(fZoomBox);
  // The order matters: changing the current index rewrites the edit field, and an index of -1 for
  // a size not in the list empties it, so the text is set afterwards.
  fZoomBox->setCurrentIndex(fZoomBox->findText(aText));
  fZoomBox->setEditText(aText);
}

}  // namespace vf
