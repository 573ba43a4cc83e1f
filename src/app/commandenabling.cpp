// The enabling pass of the main window: conditions from the active window,
// then every item in a fixed order, the status texts, and the clipboard
// companions.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

#include <stdexcept>

#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "font/fontcontainer.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "foundation/languagemanager.h"
#include "foundation/progressthread.h"
#include "foundation/snippets.h"
#include "project/anchorsettings.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditservices.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphlistview.h"

namespace vf {

namespace {

const TSnippetRec sColorModeCOLR{"MainForm.ColorModeCOLR", "Color mode COLR"};
const TSnippetRec sColorModeSVG{"MainForm.ColorModeSVG", "Color mode SVG"};
const TSnippetRec sContourMode{"MainForm.ContourMode", "Contour mode"};
const TSnippetRec sPointMode{"MainForm.PointMode", "Point mode"};
// Captions for the five tag items; ApplyTagItems uses them where the font has no tag of that
// number or no font is open.
const char* const kDefaultTagNames[5] = {"Important", "Incomplete", "Completed", "Review", "Workspace"};

// Goes on after each match, so inserted text is not searched again: four spaces with a pair
// replaced by one space become two, not one. aFrom must not be empty, because the search position
// would then never advance.
std::string ReplaceAllOnce(std::string aText, const std::string& aFrom, const std::string& aTo) {
  std::string result;
  size_t start = 0;
  for (size_t at = aText.find(aFrom); at != std::string::npos; at = aText.find(aFrom, start)) {
    result.append(aText, start, at - start);
    result += aTo;
    start = at + aFrom.size();
  }
  result.append(aText, start, std::string::npos);
  return result;
}

// The window's own object of that name: the controls of the dialogs it owns
// (the welcome dialog's Close, a progress dialog's button) are no commands
// of the window's, whatever their names.
template <class T>
T* WindowObject(QWidget& aWindow, const char* aName) {
  // The search covers the whole object tree and can give several objects of one name. The first
  // without a dialog among its owners is taken.
  for (T* object : aWindow.findChildren<T*>(QString::fromLatin1(aName))) {
    bool inDialog = false;
    // The walk starts at the object's parent and ends at the window, so the main window itself is
    // not tested.
    for (QObject* owner = object->parent(); owner && owner != &aWindow && !inDialog; owner = owner->parent())
      inDialog = qobject_cast<QDialog*>(owner) != nullptr;
    if (!inDialog) return object;
  }
  return nullptr;
}

// Only the started states count. GM_FreeDrawStart, where the tool is chosen but not yet drawing,
// is not among them, so the enabling pass still runs to its end in that mode.
bool DragInProgress(TGlyphMode aMode) {
  return aMode == TGlyphMode::GM_MovePointsStarted || aMode == TGlyphMode::GM_MoveElementsStarted ||
         aMode == TGlyphMode::GM_FreeDrawStarted;
}

}  // namespace

// Trims first, then turns line breaks into spaces, and joins double spaces last, so that spaces
// around a former line break are joined too: "a \r\nb" becomes "a  b" and then "a b". Text of
// white space alone gives an empty string.
std::string CleanStatusText(const std::string& aText) {
  const size_t first = aText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = aText.find_last_not_of(" \t\r\n");
  std::string text = aText.substr(first, last - first + 1);
  text = ReplaceAllOnce(text, "\r\n", " ");
  return ReplaceAllOnce(text, "  ", " ");
}

// The window is not made the QObject parent, so deleting this object is up to its creator.
TMainCommands::TMainCommands(TMainFormVellumforge& aWindow) : QObject(nullptr), fWindow(aWindow) {
  for (const TSnippetRec* snippet : {&sColorModeCOLR, &sColorModeSVG, &sContourMode, &sPointMode})
    DeclareSnippet(*snippet);
  // Paste follows what the clipboard holds.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, [this] {
      // A clipboard signal that arrives while a pass is setting items is ignored, so the two do
      // not change the same items in turns.
      if (!fInPass) UpdatePasteItems();
    });
}

TMainCommands::~TMainCommands() = default;

// ---- finding and setting items ----

QAction* TMainCommands::Item(const char* aName) const {
  // Found actions are kept in fItems. An entry whose pointer is null counts as not found and leads
  // on to a new search.
  auto found = fItems.find(aName);
  if (found != fItems.end() && found->second) return found->second;
  // Names without an action are remembered as well, since a pass asks for well over a hundred
  // names and each search walks the object tree. UpdateMenuItems empties this set when the
  // window's object count changes.
  if (fMissing.count(aName)) return nullptr;
  QAction* action = WindowObject<QAction>(fWindow, aName);
  if (action)
    fItems[aName] = action;
  else
    fMissing.insert(aName);
  return action;
}

// Tries the actions first and then the widgets. A name that matches neither is ignored, so the
// lists of names may include items the window does not have at the moment.
void TMainCommands::SetE(const char* aName, bool aEnabled) {
  if (QAction* action = Item(aName)) {
    action->setEnabled(aEnabled);
    return;
  }
  // Panel controls go by their object names as well.
  auto found = fWidgets.find(aName);
  // A stored widget whose pointer is null is searched for again, unless its name is already
  // recorded as missing.
  QWidget* widget = found != fWidgets.end() ? found->second.data() : nullptr;
  if (!widget && !fMissingWidgets.count(aName)) {
    widget = WindowObject<QWidget>(fWindow, aName);
    if (widget)
      fWidgets[aName] = widget;
    else
      fMissingWidgets.insert(aName);
  }
  if (widget) widget->setEnabled(aEnabled);
}

void TMainCommands::SetC(const char* aName, bool aChecked) {
  if (QAction* action = Item(aName)) {
    // An action is made checkable only when it has to show a check mark. Clearing the mark of a
    // plain action does nothing, so it does not turn into a check item. Widgets are not looked at
    // here, unlike in SetE.
    if (aChecked && !action->isCheckable()) action->setCheckable(true);
    if (action->isCheckable()) action->setChecked(aChecked);
  }
}

void TMainCommands::SetCaption(const char* aName, const QString& aCaption) {
  if (QAction* action = Item(aName)) action->setText(aCaption);
}

bool TMainCommands::IsE(const char* aName) const {
  QAction* action = Item(aName);
  return action && action->isEnabled();
}

bool TMainCommands::IsC(const char* aName) const {
  QAction* action = Item(aName);
  return action && action->isChecked();
}

// Copies the state the source has now, so the source must be set earlier in the same pass. A
// source name without an action reads as disabled and switches the target off; widgets are not
// consulted as a source.
void TMainCommands::MirrorE(const char* aTarget, const char* aSource) { SetE(aTarget, IsE(aSource)); }

// Both states are read from the source's action, so a missing source also clears the target's
// check mark.
void TMainCommands::MirrorEC(const char* aTarget, const char* aSource) {
  SetE(aTarget, IsE(aSource));
  SetC(aTarget, IsC(aSource));
}

TFrameGlyph* TMainCommands::GlyphWindow() const {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  return info.IsGlyph() ? info.fFrameGlyph : nullptr;
}

// Null covers both cases, no glyph window and a window without a valid glyph, so callers need a
// single test.
TControllerGlyph* TMainCommands::Glyph() const {
  TFrameGlyph* window = GlyphWindow();
  return window && window->ValidGlyph() ? window->Controller() : nullptr;
}

// ---- conditions ----

TCommandConditions TMainCommands::Conditions() const {
  // A record of the active window's state that the rest of the pass works from; nothing is changed
  // here. Without a valid layer the mode fields are not assigned and keep the values the record
  // starts with.
  TCommandConditions c;
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  // All three parts must hold, because later code goes from FontOpen straight to fFrameFont and
  // its manager without testing them again.
  c.FontOpen = info.fFrameFont && info.fFrameFont->Available() && info.fFrameFont->fFontManager;
  c.Overview = info.IsFont();
  const TFontOverViewFrmSelectionHelper* overview = c.Overview ? info.fFrameFont->SelectionHelper() : nullptr;
  c.OverviewSel = overview && overview->Count() > 0;
  c.GlyphWin = info.IsGlyph() && info.fFrameGlyph && info.fFrameGlyph->ValidGlyph();
  const TControllerGlyph* glyph = c.GlyphWin ? info.fFrameGlyph->Controller() : nullptr;
  c.LayerOK = glyph && glyph->ValidLayer();
  TGlyphWindowSelection selection;
  if (c.LayerOK) {
    const TElementSelectionMode mode = glyph->SelectionMode();
    c.ColorEdit = glyph->InColorEditMode();
    c.ColorCOLR = c.ColorEdit && mode == TElementSelectionMode::smColorCOLR;
    c.ColorSVG = c.ColorEdit && mode == TElementSelectionMode::smColorSVG;
    // Contour and point mode are counted only outside colour editing, so commands that test them
    // stay off while colours are edited.
    c.ContourMode = !c.ColorEdit && mode == TElementSelectionMode::smElement;
    c.PointMode = !c.ColorEdit && mode == TElementSelectionMode::smPoint;
    c.MasterLayer = !c.ColorEdit && glyph->ActiveLayerIsMaster();
    c.EmptyGlyph = c.MasterLayer && glyph->ActiveLayerOutlineType() == TGlyphType::gtEmpty;
    // On a master layer either EmptyGlyph or HasOutline is true, not both. On any other layer both
    // are false, which switches off the outline commands below.
    c.HasOutline = c.MasterLayer && !c.EmptyGlyph;
    selection = glyph->SelectionState();
  }
  // A selection in the overview is enough for these commands; whether the selected glyphs have
  // outlines is not looked at here.
  c.OutlineOps = c.OverviewSel || c.HasOutline;
  c.MaskOps = c.OverviewSel || c.MasterLayer;
  c.AddToMask = c.MasterLayer;
  c.AddMember = (c.OverviewSel && info.fFrameFont->AllowAddCompositeGlyphMember()) || c.MasterLayer;
  const int elements = selection.fSelectedElements;
  const int points = selection.fSelectedPoints;
  c.Direction = c.HasOutline && c.ContourMode && elements > 0;
  c.CurveOps = c.HasOutline && c.PointMode && points > 0;
  // Two or four selected points allow joining; three do not.
  c.Join = c.HasOutline && c.PointMode && (points == 2 || points == 4);
  // Splitting needs two points on the same contour, while joining above does not look at the
  // contour.
  c.Split = c.HasOutline && c.PointMode && points == 2 && selection.fPointsOnOneContour;
  c.PointForce = c.HasOutline && c.PointMode;
  c.Align = c.HasOutline && ((c.ContourMode && elements >= 2) || (c.PointMode && points >= 2));
  // Aligning works from two items on, distributing from three, since with two there is no item
  // between the outer ones that could be moved.
  c.Distribute = c.HasOutline && ((c.ContourMode && elements >= 3) || (c.PointMode && points >= 3));
  if (c.ColorEdit) {
    if (selection.fSelectedColorLayers == 1 && selection.fSelectedColorLayerIndex >= 0) {
      // Colour layers run from back to front. With three layers, index 2 can only go back, index 0
      // can only go forward, and index 1 can do both.
      const int i = selection.fSelectedColorLayerIndex;
      c.ToFront = c.Forward = i < selection.fColorLayerCount - 1;
      c.ToBack = c.Backward = i > 0;
    }
  } else if (c.ContourMode && c.HasOutline) {
    if (elements == 1 && selection.fSelectedElementIndex >= 0) {
      // Contours run the other way, with index 0 in front. Of three, index 0 can only go back and
      // index 2 can only come forward, so the comparisons are swapped against the colour layers.
      const int i = selection.fSelectedElementIndex;
      c.ToFront = c.Forward = i > 0;
      c.ToBack = c.Backward = i < selection.fElementCount - 1;
    } else if (elements > 1 && elements < selection.fElementCount) {
      // Several contours, but not all of them, can move both ways past the rest. With all selected
      // there is nothing to pass, and the four commands keep their starting state.
      c.ToFront = c.Forward = c.ToBack = c.Backward = true;
    }
  }
  return c;
}

// ---- the pass ----

void TMainCommands::UpdateMenuItems() {
  // Setting items emits Qt signals, and a handler may ask for another pass; such a nested call
  // returns at once.
  if (fInPass) return;
  fInPass = true;
  // Items another part of the window makes later are looked for again once
  // the window's objects changed.
  const qsizetype objects = fWindow.findChildren<QObject*>().size();
  // Only the records of missing names are dropped. Found items stay cached, so an unchanged window
  // costs no new searches of the tree.
  if (objects != fObjectCount) {
    fObjectCount = objects;
    fMissing.clear();
    fMissingWidgets.clear();
  }
  try {
    // Conditions are read in full before the first item is set, so an error while reading them
    // leaves the items as they were.
    ApplyConditions(Conditions());
  } catch (const std::runtime_error& e) {
    // The error shows in the left status text and the pass ends there: items set before it have
    // their new state, the later ones keep the old one.
    if (auto* label = fWindow.findChild<QLabel*>(QStringLiteral("sbp1"))) label->setText(QString::fromStdString(e.what()));
    QApplication::beep();
  } catch (...) {
    // Other exceptions go on to the caller. The flag must be cleared first, or each later pass
    // would return at the test on entry.
    fInPass = false;
    throw;
  }
  fInPass = false;
}

// Sets all three texts at once, so an empty argument clears its label. A label the window does not
// have is skipped.
void TMainCommands::SetStatus(const QString& a1, const QString& a2, const QString& a3) {
  const QString texts[3] = {a1, a2, a3};
  const char* names[3] = {"sbp1", "sbp2", "sbp3"};
  for (int i = 0; i < 3; ++i)
    if (auto* label = fWindow.findChild<QLabel*>(QString::fromLatin1(names[i]))) {
      label->setText(texts[i]);
      // The right text keeps room for what it says.
      if (i == 2) label->setMinimumWidth(label->fontMetrics().horizontalAdvance(texts[i]) + 8);
    }
}

QString TMainCommands::StatusText(int aPanel) const {
  // The panel number becomes part of the object name: 2 asks for "sbp2". A number without a label
  // gives an empty text.
  auto* label = fWindow.findChild<QLabel*>(QStringLiteral("sbp%1").arg(aPanel));
  return label ? label->text() : QString();
}

// Writes the left text only. It stays until a later pass gets as far as SetStatus, which
// overwrites it.
void TMainCommands::ShowHint(const std::string& aHint) {
  if (auto* label = fWindow.findChild<QLabel*>(QStringLiteral("sbp1")))
    label->setText(QString::fromStdString(CleanStatusText(aHint)));
}

void TMainCommands::ShowStatus(const std::string& aHint, const std::string& aDetail) {
  if (auto* label = fWindow.findChild<QLabel*>(QStringLiteral("sbp1")))
    label->setText(QString::fromStdString(CleanStatusText(aHint)));
  if (auto* label = fWindow.findChild<QLabel*>(QStringLiteral("sbp2")))
    label->setText(QString::fromStdString(CleanStatusText(aDetail)));
}

// The order of the steps is part of the logic. The mirror calls read states set further up, and
// some items are set twice, with the later call deciding: the outline buttons are enabled here for
// an open font and can be switched off again in ApplyViewButtons.
void TMainCommands::ApplyConditions(const TCommandConditions& c) {
  TAppSettings& settings = AppSettings();
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  // Either pointer can be null, so code below that uses them tests the pointer or a condition that
  // implies it.
  TTrueTypeFontManager* manager = c.FontOpen ? info.fFrameFont->fFontManager : nullptr;
  TControllerGlyph* glyph = c.GlyphWin ? info.fFrameGlyph->Controller() : nullptr;
  const TGlyphMode mode = glyph ? glyph->GlyphMode() : TGlyphMode::GM_None;

  // 1, 2: theme and the Complete Composites default.
  SetC("acThemeAuto", settings.ThemeMode == 0);
  SetC("acThemeLight", settings.ThemeMode == 1);
  SetC("acThemeDark", settings.ThemeMode == 2);
  SetC("acThemeWindows", settings.ThemeMode == 3);
  const char* compositeItems[4] = {"btnCompositesNewAuto", "btnCompositesNewAnchor", "btnCompositesNewAnchorEx",
                                   "btnCompositesNewCC"};
  // Used directly as an index into the four item names, so the mode must lie between 0 and 3.
  const int defaultMode = DefaultCompleteCompositesMode();
  for (int i = 0; i < 4; ++i) SetC(compositeItems[i], i == defaultMode);
  // The main button takes over the tool tip of the default item, so it tells what a click on it
  // will do.
  if (QAction* chosen = Item(compositeItems[defaultMode]))
    if (QAction* button = Item("btnCompositesNew")) button->setToolTip(chosen->toolTip());

  // 3 to 7.
  for (const char* name : {"miSortingOrderToggle", "miGlyphOverviewGrouping", "miGlyphOverviewSorting",
                           "miGlyphOverviewCaption"})
    SetE(name, c.Overview);
  // The three mode buttons need a valid layer, and their marks come from the same record, so at
  // most one of them is checked.
  SetE("btnColor", c.LayerOK);
  SetC("btnColor", c.ColorEdit);
  SetE("btnContour", c.LayerOK);
  SetC("btnContour", c.ContourMode);
  SetE("btnPoint", c.LayerOK);
  SetC("btnPoint", c.PointMode);
  for (const char* name : {"acMaskSetAsMask", "acMaskSwapMask", "acMaskClearMask", "acMaskAssignMask"})
    SetE(name, c.MaskOps);
  SetE("acMaskAddToMask", c.AddToMask);
  for (const char* name : {"miHSWindowsClose", "btnFilledOutline", "miViewFillOutline", "miViewOpenContours"})
    SetE(name, c.FontOpen);
  SetC("btnFilledOutline", settings.FilledOutline);
  SetC("miViewFillOutline", settings.FilledOutline);
  // The Standard toolbar's export buttons are the export button's items,
  // each beside its menu item.
  for (const char* name :
       {"miViewGlyphDisplayMode", "miViewDrawModeColorAuto", "miViewDrawModeMono", "miViewDrawModeColorCOLR",
        "miViewDrawModeColorSVG", "miGlyphDisplayMode", "miFileExportSettings", "miFileExportTTF", "miFileExportWoff",
        "miFileExportExportAll", "miFileExportAllFontsTTF", "miFileExportAllFontsWoff",
        "miFileExportAllFontsAllFormats", "miFileExportAsTTF", "miFileExportAsWOFF", "btnExportSettings",
        "btnExportAsTTF", "btnExportAsWOFF", "btnExportAll", "miToolsGuideLinesOptions", "miToolsGridOptions",
        "miToolsMetricsOptions", "acToolsTags", "miFileSaveProject", "miFileSaveProjectAs"})
    SetE(name, c.FontOpen);

  // 8: Find goes when the last font went; the design layout shows it before
  // any font is open.
  if (!c.FontOpen && fHadFont)
    if (QDockWidget* find = fWindow.Panel("dpFind"); find && find->isVisible()) find->close();
  // Remembers the state for the next pass, so the Find panel is closed once, when the font goes. A
  // panel opened later without a font is left alone.
  fHadFont = c.FontOpen;

  // 9: while a drag is in progress nothing further changes.
  if (glyph && DragInProgress(mode)) return;

  // 10: the status texts.
  QString s1, s2, s3 = QStringLiteral(" ");
  // The first branch that fits decides: the overview, then colour editing, then any other valid
  // layer. When none fits, the left and middle texts are cleared and the right one holds a single
  // space.
  if (c.Overview && manager) {
    s3 = QString::fromStdString(FormatNumberSnippetCount(sGlobalTextGlyphsNumber, manager->FontContainer().Count()));
    const TFontOverViewFrmSelectionHelper* overview = info.fFrameFont->SelectionHelper();
    if (overview && overview->Count() > 0)
      s2 = QString::fromStdString(FormatNumberSnippetCount(sGlobalTextItemsSelected, overview->Count()));
  } else if (c.ColorEdit) {
    if (c.ColorCOLR) s3 = QString::fromStdString(GetSnippetText(sColorModeCOLR));
    if (c.ColorSVG) s3 = QString::fromStdString(GetSnippetText(sColorModeSVG));
  } else if (c.LayerOK) {
    // LayerOK implies a valid glyph window, so glyph is not null here.
    const std::string hint = glyph->GetStatus();
    const std::string detail = glyph->GetStatusDetail();
    if (!hint.empty() || !detail.empty()) {
      s1 = QString::fromStdString(CleanStatusText(hint));
      s2 = QString::fromStdString(CleanStatusText(detail));
    }
    if (c.ContourMode) s3 = QString::fromStdString(GetSnippetText(sContourMode));
    if (c.PointMode) s3 = QString::fromStdString(GetSnippetText(sPointMode));
  }
  SetStatus(s1, s2, s3);

  // 11, 12: preview and the font's view settings.
  for (const char* name : {"sePreviewSize", "cbFeatures", "edPreviewText", "acMaskView", "acMaskSnapTo",
                           "acViewPointsSnapTo", "acToolsAutoUpdateMetrics"})
    SetE(name, c.FontOpen);
  SetC("acViewRulers", settings.ShowRulers);
  SetC("acViewScrollbars", settings.ShowScrollbars);
  // These marks show settings of the project, which can be reached only through the manager.
  // Without a font they stay as they were; most of their items are disabled then.
  if (manager) {
    TVellumforgeProject& project = manager->Project();
    SetC("btnSnapToUserDefinedGuidelines", project.GuideLines().SnapGuideLines());
    SetC("btnShowUserDefinedGuidelines", project.GuideLines().ShowGuideLines());
    SetC("btnLockUserDefinedGuidelines", project.GuideLines().LockGuideLines());
    SetC("btnShowGrid", project.Grid().Visible());
    SetC("btnSnapToGrid", project.Grid().SnapToGrid());
    SetC("acMaskView", project.MaskVisible());
    SetC("acMaskSnapTo", project.MaskSnapTo());
    SetC("acViewPointsSnapTo", project.ElementsSnapTo());
    SetC("acToolsAutoUpdateMetrics", manager->FontContainer().AutoUpdateLinkedMetrics());
    SetC("btnShowAnchors", project.Anchors().Visible());
    SetC("btnLockAnchors", project.Anchors().Locked());
    // The anchor settings each have a second button, marked from the same project value so that
    // the two agree.
    SetC("btnAnchorsShow", project.Anchors().Visible());
    SetC("btnAnchorsLock", project.Anchors().Locked());
  }
  // 13.
  SetC("miEditCurveOn", false);
  SetC("miEditCurveOff", false);

  // 14: drawing and view buttons.
  ApplyViewButtons(c);
  // 15.
  ApplyBackgroundPanel(c);

  // 16, 17.
  SetE("miFileSaveAll", AnyProjectModified());
  // The Tools toolbar's Find button is the Find command's.
  for (const char* name : {"miFileClose", "miFileCloseAll", "miFilePrint", "acSearch", "btnFind", "acSearchNext",
                           "acSearchPrevious"})
    SetE(name, c.FontOpen);
  ApplyTagItems(c);
  // The Glyphs export is the UFO export's sibling and needs a font as well.
  SetE("miFileExportAsGlyphs", c.FontOpen);
  SetE("miFileExportAsUFO", c.FontOpen);
  SetE("acFileExportDesignspace", c.FontOpen);

  // 18: selection commands.
  const char* selectionItems[5] = {"miEditSelectAll", "miEditSelectComposites", "miEditClearSelection",
                                   "miEditInvertSelection", "miEditDelete"};
  if (c.Overview) {
    const TFontOverViewFrmSelectionHelper* overview = info.fFrameFont->SelectionHelper();
    // Delete needs something selected, while the selection commands that follow are on even for an
    // empty selection, because they can create one.
    SetE("miEditDelete", overview && overview->Count() > 0);
    for (const char* name : {"miEditSelectAll", "miEditSelectComposites", "miEditSelectTaggedGlyphs",
                             "miEditClearSelection", "miEditInvertSelection"})
      SetE(name, true);
  } else if (c.GlyphWin) {
    // In a glyph window the controller decides about Delete, and the command for selecting
    // composites is switched off.
    SetE("miEditDelete", glyph && glyph->CanDelete());
    SetE("miEditSelectAll", true);
    SetE("miEditClearSelection", true);
    SetE("miEditInvertSelection", true);
    SetE("miEditSelectComposites", false);
    // The setting holds the mode as a number. A value that matches none of the four modes leaves
    // all four marks off.
    const auto drawMode = static_cast<TGlyphDrawMode>(settings.GlyphDrawMode);
    SetC("miViewDrawModeColorAuto", drawMode == TGlyphDrawMode::gdmColorIfAvailable);
    SetC("miViewDrawModeColorCOLR", drawMode == TGlyphDrawMode::gdmColorCOLR);
    SetC("miViewDrawModeColorSVG", drawMode == TGlyphDrawMode::gdmColorSVG);
    SetC("miViewDrawModeMono", drawMode == TGlyphDrawMode::gdmMonochrome);
  } else {
    for (const char* name : selectionItems) SetE(name, false);
  }

  // 19: colour and selection modes.
  SetC("miColorModeMono", c.ContourMode || c.PointMode);
  SetC("miColorModeCOLR", c.ColorCOLR);
  SetC("miColorModeSVG", c.ColorSVG);
  // The monochrome mark stands for both contour and point mode, the two modes outside colour
  // editing.
  SetC("miViewColorModeMono", c.ContourMode || c.PointMode);
  SetC("miViewColorModeCOLR", c.ColorCOLR);
  SetC("miViewColorModeSVG", c.ColorSVG);
  SetC("miViewModePoint", c.PointMode);
  SetC("miViewModeContour", c.ContourMode);

  // 20, 21: outline commands.
  SetE("miEditMakeEmpty", c.OverviewSel || c.ColorEdit || c.HasOutline);
  // Colour editing alone does not enable these two, unlike the command above, because HasOutline
  // is false while colours are edited.
  SetE("miEditMakeSimple", c.OverviewSel || c.HasOutline);
  SetE("miEditConvertContours", c.OverviewSel || c.HasOutline);
  for (const char* name : {"miEditOptimizeContours", "miEditMSIContoursMerge", "miEditMSIContoursExclusion",
                           "miEditMSIContoursIntersect"})
    SetE(name, c.OutlineOps);
  SetE("miEditMSIContours", c.OutlineOps);
  SetE("miEditCurve", c.CurveOps);
  SetE("miEditMSIKnife", c.HasOutline);
  // Reads the mark that ApplyViewButtons gives the toolbar button, so this line has to stay below
  // that call.
  SetC("miEditMSIKnife", IsC("btnMSIKnife"));
  for (const char* name : {"btnPointsForceG1", "btnPointsForceAlign", "btnPointsForceHarmonize", "btnPointsForceRound"})
    SetE(name, c.PointForce);
  SetE("miEditCurveOn", c.CurveOps);
  SetE("miEditCurveOff", c.CurveOps);
  SetE("miEditCompositesNew", c.OverviewSel || c.MasterLayer);
  SetE("miEditCustomFormula", c.OverviewSel || c.MasterLayer);
  SetE("miToolsImportImage", c.MasterLayer);
  SetE("miAddCGM", c.AddMember);
  SetE("miEditJoinContours", c.Join);
  SetE("miEditSplitContours", c.Split);

  // 22 to 25.
  for (const char* name : {"btnSearchList", "miInsertCharacter", "miInsertGlyphs"}) SetE(name, c.Overview);
  // The zoom menu items follow the toolbar buttons, which ApplyViewButtons has just set. Only the
  // enabled state is copied, so the menu shows no mark while a zoom tool is active.
  MirrorE("miViewZoomIn", "btnZoomIn");
  MirrorE("miViewZoomOut", "btnZoomOut");
  MirrorE("miViewZoomtoSelection", "btnZoomSelected");
  MirrorE("miViewFitonScreen", "btnCenter");
  // Here the mark is copied too. It was set from the project further up, while the enabled state
  // comes from ApplyViewButtons, so both must have run before.
  MirrorEC("miViewGrid", "btnShowGrid");
  MirrorEC("miViewGuidelines", "btnShowUserDefinedGuidelines");
  MirrorEC("miViewSnaptoGrid", "btnSnapToGrid");
  MirrorEC("miViewSnaptoGuidelines", "btnSnapToUserDefinedGuidelines");
  MirrorEC("miViewLockGuidelines", "btnLockUserDefinedGuidelines");
  MirrorEC("miViewMetrics", "btnShowMetrics");
  MirrorEC("miLockMetrics", "btnLockMetrics");
  MirrorEC("miShowAnchors", "btnShowAnchors");
  MirrorEC("miLockAnchors", "btnLockAnchors");
  for (const char* name : {"miViewModePoint", "miViewModeContour", "miViewModeColor", "miViewSelectionMode"})
    SetE(name, c.GlyphWin);
  // From here the direction is reversed: the menu item is the source and the toolbar button the
  // target, because the outline commands were worked out for the menu items.
  MirrorE("btnMakeEmpty", "miEditMakeEmpty");
  MirrorE("btnMakeSimple", "miEditMakeSimple");
  MirrorE("btnCustomFormula", "miEditCustomFormula");
  MirrorE("btnCompositesNew", "miEditCompositesNew");

  // 26: direction, insertion and the glyph toolbar.
  SetE("miEditChangeDirection", c.Direction);
  // The two conditions together amount to any master layer, so a first contour can be drawn in a
  // glyph that is still empty.
  for (const char* name : {"miInsertFreeDraw", "miInsertContour", "btnNewRectangle", "btnNewEllipse"})
    SetE(name, c.EmptyGlyph || c.HasOutline);
  // Shares the condition of the curve commands: point mode, an outline and at least one selected
  // point.
  SetE("miInsertPoints", c.CurveOps);
  MirrorE("btnChangeDirection", "miEditChangeDirection");
  MirrorE("btnOptimizeContours", "miEditOptimizeContours");
  for (const char* name : {"btnFlip", "btnMirror", "btnRotateLeft", "btnRotateRight"}) SetE(name, c.HasOutline);
  MirrorE("btnMSIMerge", "miEditMSIContoursMerge");
  MirrorE("btnMSIIntersect", "miEditMSIContoursIntersect");
  MirrorE("btnMSIExclusion", "miEditMSIContoursExclusion");
  MirrorE("btnMSIKnife", "miEditMSIKnife");

  // 27 to 29: font-wide commands.
  for (const char* name :
       {"miFormatSettings", "miOpenTypeDesigner", "miFontAnchorManager", "miUVS", "miFontTestTTFOTF", "miFontTestWOFF",
        "miFontInstall", "miSortGlyphsByIndex", "miSortGlyphsByCodePoint", "miSortGlyphsByName",
        "miSortGlyphsByUnicodeRange", "miSortGlyphsByImport", "miSortGlyphsByCustom", "miFontProblemReport",
        "miFontProperties", "miToolsTransform", "miToolsAutoMetrics", "miToolsAutoKern", "miGlyphNamesProduction",
        "miGlyphNamesFriendly", "miGlyphNamesUnicode", "miGlyphNamesEdit", "miToolsExportGlyphProperties", "btnPrint",
        "btnPrint2", "btnClose", "btnSave", "btnSaveAs", "btnFontTestTTFOTF", "btnFontTestWoff", "btnFontInstall",
        "btnFontProperties", "btnValidate", "btnOpenTypeDesigner", "btnGlyphTransformer"})
    SetE(name, c.FontOpen);
  // With a font open exactly one of the two conversions is enabled, the one to the kind the font
  // does not have yet. Without a font both are off.
  const bool symbol = manager && manager->FontContainer().IsSymbol();
  SetE("miToolsConvertFontToUnicode", c.FontOpen && symbol);
  SetE("miToolsConvertFontToSymbol", c.FontOpen && !symbol);
  MirrorE("btnSaveAll", "miFileSaveAll");
  SetE("btnInsertCharacters", c.Overview);
  SetE("btnInsertGlyphs", c.Overview);
  MirrorE("btnImportImage", "miToolsImportImage");
  MirrorE("btnFreeDraw", "miInsertFreeDraw");
  MirrorE("btnNewContour", "miInsertContour");
  MirrorE("btnAddCGM", "miAddCGM");
  // The marks follow the contour drawing mode of the active glyph window; with another kind of
  // window active they are not touched.
  if (c.GlyphWin) {
    SetC("miInsertContour", mode == TGlyphMode::GM_UserDefinedContour);
    SetC("btnNewContour", mode == TGlyphMode::GM_UserDefinedContour);
  }

  // 30 to 32.
  UpdateCutCopyItems();
  // The clipboard items ask the active window themselves and do not use the conditions record, so
  // the clipboard signal can run this step alone between two passes.
  UpdatePasteItems();
  ApplyUndoRedo(c);
  SetE("btnBringToFront", c.ToFront);
  SetE("btnSendToBack", c.ToBack);
  SetE("btnBringForward", c.Forward);
  SetE("btnSendBackward", c.Backward);
  for (const char* name : {"btnAlignLeft", "btnAlignCenter", "btnAlignRight", "btnAlignTop", "btnAlignMiddle",
                           "btnAlignBottom"})
    SetE(name, c.Align);
  SetE("btnDistributeHorizontally", c.Distribute);
  SetE("btnDistributeVertically", c.Distribute);
}

// Tells three states apart: the overview, a glyph with a valid layer, and neither. The glyph
// pointer is stricter here than in ApplyConditions, since a valid glyph without a valid layer
// counts as neither.
void TMainCommands::ApplyViewButtons(const TCommandConditions& c) {
  TAppSettings& settings = AppSettings();
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  TControllerGlyph* glyph = c.LayerOK ? info.fFrameGlyph->Controller() : nullptr;
  const TGlyphMode mode = glyph ? glyph->GlyphMode() : TGlyphMode::GM_None;
  const char* toolButtons[5] = {"btnSelection", "btnFreehand", "btnHand", "btnMeasure", "acDrawingTextTool"};
  // Runs parallel to toolButtons, entry by entry, so a new tool needs an entry in both arrays and
  // a larger count in the loop that sets the marks.
  const TGlyphMode toolModes[5] = {TGlyphMode::GM_None, TGlyphMode::GM_FreehandStart, TGlyphMode::GM_HandStart,
                                   TGlyphMode::GM_MeasureStart, TGlyphMode::GM_TextToolStarted};
  const char* glyphOnly[5] = {"btnShowGrid", "btnShowUserDefinedGuidelines", "btnLockUserDefinedGuidelines",
                              "btnShowAnchors", "btnLockAnchors"};
  const char* anchorPanel[2] = {"btnAnchorsShow", "btnAnchorsLock"};
  const int zoomListKind = glyph ? 1 : 0;
  // The zoom list is filled again only when its kind changes, 1 for a glyph and 0 for all else,
  // and not on each pass.
  if (zoomListKind != fZoomListKind) {
    fZoomListKind = zoomListKind;
    UpdateZoomList(glyph != nullptr);
  }
  if (c.Overview) {
    SetE("btnZoomIn", true);
    SetE("btnZoomOut", true);
    SetC("btnZoomIn", false);
    SetC("btnZoomOut", false);
    for (const char* name : toolButtons) SetE(name, false);
    SetE("btnPaintBucket", false);
    SetE("edZoomFactor", true);
    // While the box has the focus its text is left alone, so a pass does not overwrite what the
    // user is typing.
    if (fZoomBox && !fZoomBox->hasFocus()) {
      ShowZoomText(QString::number(info.fFrameFont->GlyphListView().FontZoomFactor()));
    }
    SetE("btnCenter", true);
    SetC("btnCenter", false);
    SetE("btnZoomSelected", false);
  } else if (glyph) {
    // Both zoom tools run in the same glyph mode, so the mode alone cannot tell them apart; the
    // initial zoom mode decides which button gets the mark.
    const bool zooming = mode == TGlyphMode::GM_ZoomInStart;
    SetE("btnZoomIn", true);
    SetE("btnZoomOut", true);
    SetC("btnZoomIn", zooming && glyph->InitialZoomMode() == TInitialZoomMode::IZM_ZoomIn);
    SetC("btnZoomOut", zooming && glyph->InitialZoomMode() == TInitialZoomMode::IZM_ZoomOut);
    for (int i = 0; i < 5; ++i) {
      SetE(toolButtons[i], true);
      // At most one tool is marked. A mode that is not in the table, such as zooming, leaves all
      // five unmarked.
      SetC(toolButtons[i], mode == toolModes[i]);
    }
    SetC("btnMSIKnife", mode == TGlyphMode::GM_KnifeStart);
    SetE("btnPaintBucket", c.ColorEdit);
    SetC("btnPaintBucket", mode == TGlyphMode::GM_PaintBucket);
    SetE("edZoomFactor", true);
    // Follows the same rule as in the overview, but shows the zoom factor the glyph window really
    // uses.
    if (fZoomBox && !fZoomBox->hasFocus()) ShowZoomText(GlyphZoomText(glyph->ActualZoomFactor(), false));
    SetE("btnCenter", true);
    SetC("btnCenter", glyph->AutoCenterAndZoomGlyph());
    SetE("btnZoomSelected", glyph->HasSelection());
  } else {
    for (const char* name : {"btnZoomIn", "btnZoomOut", "btnPaintBucket", "edZoomFactor", "btnCenter",
                             "btnZoomSelected"})
      SetE(name, false);
    for (const char* name : toolButtons) SetE(name, false);
    ShowZoomText(QString());
  }
  for (const char* name : glyphOnly) SetE(name, glyph != nullptr);
  for (const char* name : anchorPanel) SetE(name, glyph != nullptr);
  // Grid and guideline snapping are off while colours are edited, though the buttons that show the
  // grid and the guidelines stay on.
  for (const char* name : {"btnSnapToGrid", "btnSnapToUserDefinedGuidelines"}) SetE(name, glyph && !c.ColorEdit);
  SetE("btnShowConnectionsBetweenPoints", glyph && !c.ColorEdit);
  SetE("btnShowFirstAndLastPoints", glyph && !c.ColorEdit);
  if (glyph) {
    SetC("btnShowConnectionsBetweenPoints", settings.ShowConnectionsBetweenPoints);
    SetC("btnShowFirstAndLastPoints", settings.ShowFirstAndLastPointIndicators);
  }
  SetE("btnShowMetrics", glyph != nullptr);
  SetE("btnLockMetrics", glyph != nullptr);
  if (glyph) {
    // Without a manager the two metrics buttons keep their marks.
    if (TTrueTypeFontManager* manager = info.fFrameGlyph->FontManager()) {
      SetC("btnShowMetrics", manager->Project().Metrics().Visible());
      SetC("btnLockMetrics", manager->Project().Metrics().Locked());
    }
    const int32_t index = info.fFrameGlyph->GlyphIndex();
    // At the first glyph there is no previous one and at the last no next one, so the button for
    // that direction goes off.
    SetE("btnPreviousGlyph", !info.fFrameFont->IsFirstGlyph(index));
    SetE("btnNextGlyph", !info.fFrameFont->IsLastGlyph(index));
  } else {
    // A valid glyph whose layer is not valid can still be left in both directions; without a glyph
    // window both buttons are off.
    SetE("btnPreviousGlyph", c.GlyphWin);
    SetE("btnNextGlyph", c.GlyphWin);
  }
  // Switches off what ApplyConditions enabled for any open font, so this has to run after that
  // step.
  if (!c.Overview && !glyph)
    for (const char* name : {"btnFilledOutline", "miViewFillOutline", "miViewOpenContours"}) SetE(name, false);
}

void TMainCommands::ApplyBackgroundPanel(const TCommandConditions& c) {
  // The Background panel's fields, as far as the panel has them.
  const char* fields[] = {"seBackgroundX", "seBackgroundY", "seBackgroundScale", "cbBackgroundVisible",
                          "cbBackgroundMono", "btnBackgroundColor"};
  // Goes by the glyph window and not by the layer, so the fields stay usable when the active layer
  // is not valid. Names the window lacks are ignored by SetE.
  for (const char* name : fields) SetE(name, c.GlyphWin);
}

void TMainCommands::ApplyTagItems(const TCommandConditions& c) {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  const TTagSettings* tags = c.FontOpen ? &info.fFrameFont->fFontManager->FontContainer().Tags() : nullptr;
  for (int i = 0; i < 5; ++i) {
    // The item names count from 1 and the tags from 0, so tag 0 belongs to the item ending in 1.
    const std::string name = "miEditSelectTaggedGlyphs" + std::to_string(i + 1);
    std::string caption = kDefaultTagNames[i];
    // The font's own description replaces the default. A font with three tags leaves the last two
    // items as "Review" and "Workspace".
    if (tags && i < tags->Count()) caption = tags->Items(i).TagDescription();
    SetCaption(name.c_str(), QString::fromStdString(caption));
    SetE(name.c_str(), c.FontOpen);
  }
}

void TMainCommands::ApplyUndoRedo(const TCommandConditions& c) {
  QString undo = QString::fromStdString(GetSnippetText(sGlobalTextUndo));
  QString redo = QString::fromStdString(GetSnippetText(sGlobalTextRedo));
  bool canUndo = false;
  bool canRedo = false;
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  const TControllerGlyph* glyph = c.GlyphWin ? info.fFrameGlyph->Controller() : nullptr;
  const TGlyphMode mode = glyph ? glyph->GlyphMode() : TGlyphMode::GM_None;
  // While a contour or a free drawing is under way, undo and redo are both off and their captions
  // carry no step name, whatever the history holds.
  const bool drawingContour =
      mode == TGlyphMode::GM_UserDefinedContour || mode == TGlyphMode::GM_UserDefinedContourDragging;
  const bool freeDrawing = mode == TGlyphMode::GM_FreeDrawStart || mode == TGlyphMode::GM_FreeDrawStarted ||
                           mode == TGlyphMode::GM_FreeDrawRestart;
  if (c.FontOpen && !drawingContour && !freeDrawing) {
    TqscUndoRedoRepeatStreamer& streamer = info.fFrameFont->fFontManager->UndoRedoRepeat();
    canUndo = streamer.CanUndo();
    canRedo = streamer.CanRedo();
    // The name is asked for only when there is a step to undo. It follows the command word after a
    // space, as in "Undo" and "Move" giving "Undo Move".
    if (canUndo) undo += QLatin1Char(' ') + QString::fromStdString(streamer.GetUndoName(0));
    if (canRedo) redo += QLatin1Char(' ') + QString::fromStdString(streamer.GetRedoName(0));
  }
  SetE("miEditUndo", canUndo);
  SetCaption("miEditUndo", undo);
  SetE("miEditRedo", canRedo);
  SetCaption("miEditRedo", redo);
  // The toolbar buttons get the same state and caption as the menu items, so the two cannot
  // disagree after a pass.
  SetE("btnUndo", canUndo);
  SetCaption("btnUndo", undo);
  SetE("btnRedo", canRedo);
  SetCaption("btnRedo", redo);
  SetE("miHSEditRedoShortcut", canRedo);
}

void TMainCommands::UpdateCutCopyItems() {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  bool cut = false;
  bool copy = false;
  if (info.IsFont() && info.fFrameFont) {
    // The overview gives one answer for both commands, while a glyph window below is asked for
    // each of them, so copying can be on where cutting is off.
    cut = copy = info.fFrameFont->AllowCutAndCopyToClipboard();
  } else if (TControllerGlyph* glyph = Glyph()) {
    cut = glyph->AllowCutToClipboard();
    copy = glyph->AllowCopyToClipboard();
  }
  // With neither kind of window active both values are still false, and all the cut and copy items
  // go off.
  for (const char* name : {"miEditCut", "miHSEditCutShortcut", "btnCut"}) SetE(name, cut);
  SetE("acEditCopy", copy);
}

// Runs within a pass and also alone on a clipboard signal, so it reads the active window afresh
// and relies on no result of an earlier step.
void TMainCommands::UpdatePasteItems() {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  bool paste = false;
  bool special = false;
  if (info.IsFont() && info.fFrameFont) {
    paste = info.fFrameFont->AllowPasteFromClipboard();
    special = info.fFrameFont->AllowPasteSpecialFromClipboard();
  } else if (TControllerGlyph* glyph = Glyph()) {
    // An outline or an image on the clipboard is enough for the normal paste command; pasting into
    // the background has a test and a button of its own.
    paste = glyph->AllowPasteOutlineFromClipboard() || glyph->AllowPasteImageFromClipboard();
    SetE("btnBackgroundPaste", glyph->AllowPasteBackgroundFromClipboard());
  }
  for (const char* name : {"miEditPaste", "btnPaste", "miHSEditPasteShortcut"}) SetE(name, paste);
  // Set to true only by the overview, so Paste Special is off in glyph windows.
  SetE("miEditPasteSpecial", special);
}

// Looks at each open font and not just the active one, so Save All can be on while another window
// is in front.
bool TMainCommands::AnyProjectModified() const {
  bool any = false;
  TFontPanels& panels = fWindow.FontPanels();
  for (int i = 0; i < panels.Count(); ++i) {
    TFrameFont* frame = panels.Items(i)->FrameFont();
    // Font panels that are not ready yet, or have no manager, are passed over and count as
    // unchanged.
    if (!frame || !frame->Available() || !frame->fFontManager) continue;
    TTrueTypeFontManager& manager = *frame->fFontManager;
    // The history raises the font's flag; a flag set otherwise (a change
    // made outside the history) is not cleared here, so its save question
    // is not lost.
    if (manager.UndoRedoRepeat().Modified()) manager.Project().FontDirtyChanged(true);
    // The loop does not stop at the first changed font, because the step above must still raise
    // the flag of each font that follows.
    any = any || manager.Project().IsDirty();
  }
  return any;
}

}  // namespace vf
