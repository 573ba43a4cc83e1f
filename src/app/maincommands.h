// The main window's Edit, Insert and View commands, the drawing tools, and
// the enabling pass that decides after every refresh which menu items,
// toolbar buttons and panel controls are enabled and checked and what the
// status bar says. Items are found by their object names, so the pass also
// reaches the commands other parts of the window create; an item that does
// not exist is left alone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

namespace vf {

class TControllerGlyph;
class TFrameGlyph;
class TMainFormVellumforge;
class TUndoListPopup;

// What the pass derives from the active window once per run.
struct TCommandConditions {
  bool FontOpen = false;
  bool Overview = false;
  bool OverviewSel = false;
  bool GlyphWin = false;
  bool LayerOK = false;
  bool ColorEdit = false;
  bool ColorCOLR = false;
  bool ColorSVG = false;
  bool ContourMode = false;
  bool PointMode = false;
  bool MasterLayer = false;
  bool EmptyGlyph = false;
  bool HasOutline = false;
  bool OutlineOps = false;
  bool MaskOps = false;
  bool AddToMask = false;
  bool AddMember = false;
  bool Direction = false;
  bool CurveOps = false;
  bool Join = false;
  bool Split = false;
  bool PointForce = false;
  bool Align = false;
  bool Distribute = false;
  bool ToFront = false;
  bool Forward = false;
  bool ToBack = false;
  bool Backward = false;
};

// Trims, then replaces every CR LF pair by a blank and then every double
// blank by a single one.
std::string CleanStatusText(const std::string& aText);

// The zoom box's text for a glyph window's zoom factor: the percentage with
// no decimals for factors above 9.99 (from 9.99 on when aFromZoomEvent) and
// two decimals otherwise, in the locale's notation, followed by "%".
QString GlyphZoomText(double aFactor, bool aFromZoomEvent);
// The zoom factor typed into the box: trimmed, a trailing "%" dropped, read
// as a percentage; false for text that is no number or no positive factor.
// Accepted factors are kept within 1 % and 5000 %.
bool ParseGlyphZoomText(const QString& aText, double& aFactor);
inline constexpr double kMinGlyphZoomFactor = 0.01;
inline constexpr double kMaxGlyphZoomFactor = 50.0;

// The fill levels of the Fill Outline drop-down.
struct TFillLevel {
  const char* fName;
  const char* fCaption;
  int fAlpha;  // negative: no fill, the alpha is kept
};
extern const TFillLevel kFillLevels[6];

// The system's default beep (or what a test put in its place).
void CommandBeep();

class TMainCommands : public QObject {
public:
  explicit TMainCommands(TMainFormVellumforge& aWindow);
  ~TMainCommands() override;

  // Building: the Edit and Insert menus in place in the menu bar, the View
  // menu's items ahead of its panel and toolbar submenus, and the buttons of
  // the toolbars.
  QMenu* CreateEditMenu(QMenuBar& aBar);
  QMenu* CreateInsertMenu(QMenuBar& aBar);
  void AddViewItems(QMenu& aView);
  void CreateToolbarItems();

  // The item of that object name, or null.
  QAction* Item(const char* aName) const;

  // --- enabling
  void UpdateMenuItems();
  void UpdateCutCopyItems();
  void UpdatePasteItems();
  bool AnyProjectModified() const;
  TCommandConditions Conditions() const;
  // The status texts the last pass wrote.
  QString StatusText(int aPanel) const;
  // The application hint and a font window's status-bar event.
  void ShowHint(const std::string& aHint);
  void ShowStatus(const std::string& aHint, const std::string& aDetail);

  // --- Edit commands
  void Undo(int aCount);
  void Redo(int aCount);
  void Cut();
  void Copy();
  void Paste();
  void Delete();
  void SelectAll();
  // aMode 0 Auto .. 3 Composite Data; from the toolbar the mode becomes the
  // button's default.
  void CompleteComposites(int aMode, bool aSetDefault);
  int DefaultCompleteCompositesMode() const;
  TUndoListPopup* UndoList() const { return fUndoList; }
  TUndoListPopup* RedoList() const { return fRedoList; }

  // --- View commands
  void ZoomIn(bool aFromMenu) { Zoom(true, aFromMenu); }
  void ZoomOut(bool aFromMenu) { Zoom(false, aFromMenu); }
  QComboBox* ZoomBox() const { return fZoomBox; }
  // The zoom box's selection: a list item chosen or Enter.
  void ZoomFactorSelected();
  void SetFillLevel(int aLevel);
  void ToggleFillApplyAll();
  // Checks the fill levels as the drop-down shows them.
  void CheckFillLevels();
  // The tools of a glyph window.
  void ChooseTool(QAction* aTool);
  // A glyph window's reset-toolbar event.
  void ResetToolButtons();

  // The zoom box's list: percentages for a glyph window, else cell sizes.
  void UpdateZoomList(bool aGlyphWindow);
  // Shows aText in the zoom box, with the matching list item as its current one.
  void ShowZoomText(const QString& aText);

  // The system's default beep; replaceable for tests.
  static void SetBeep(std::function<void()> aBeep);

private:
  QAction* NewItem(const char* aName, const QString& aCaption, QObject* aParent = nullptr);
  QAction* AddItem(QMenu& aMenu, const char* aName, const char* aCaption, std::function<void()> aAction = {});
  void SetE(const char* aName, bool aEnabled);
  void SetC(const char* aName, bool aChecked);
  void SetCaption(const char* aName, const QString& aCaption);
  bool IsE(const char* aName) const;
  bool IsC(const char* aName) const;
  void MirrorE(const char* aTarget, const char* aSource);
  void MirrorEC(const char* aTarget, const char* aSource);
  void ApplyConditions(const TCommandConditions& c);
  void ApplyViewButtons(const TCommandConditions& c);
  void ApplyBackgroundPanel(const TCommandConditions& c);
  void ApplyUndoRedo(const TCommandConditions& c);
  void ApplyTagItems(const TCommandConditions& c);
  void SetStatus(const QString& a1, const QString& a2, const QString& a3);
  TControllerGlyph* Glyph() const;
  TFrameGlyph* GlyphWindow() const;
  // Runs aCommand in the window's busy bracket.
  void Busy(const std::function<void()>& aCommand);
  void Refresh();  // the menus only
  void FullRedraw();
  void FillRefresh(bool aApplyAllToggled);
  void ToggleProjectFlag(const std::function<void()>& aToggle, bool aRepaint);
  void Zoom(bool aIn, bool aFromMenu);
  void SetSelectionMode(int aMode);
  void SetDrawMode(int aMode);
  void FillUndoList(TUndoListPopup& aList, bool aRedo);
  void BuildEditToolbar();
  void BuildDrawingToolbar();
  void BuildGlyphToolbars();
  void BuildOverviewToolbar();

  TMainFormVellumforge& fWindow;
  mutable std::map<std::string, QPointer<QAction>> fItems;
  mutable std::set<std::string> fMissing;
  std::map<std::string, QPointer<QWidget>> fWidgets;
  std::set<std::string> fMissingWidgets;
  qsizetype fObjectCount = -1;
  QComboBox* fZoomBox = nullptr;  // owned by the Drawing toolbar
  TUndoListPopup* fUndoList = nullptr;
  TUndoListPopup* fRedoList = nullptr;
  QMenu* fFillMenu = nullptr;
  int fZoomListKind = -1;
  bool fHadFont = false;
  bool fInPass = false;
};

}  // namespace vf

namespace vf {

// The list under the Undo or Redo button: up to 20 entry names, most recent
// first, and a footer that says how many steps a click takes back or
// forward. Hovering an entry marks it and every entry above it; clicking
// entry k runs k steps.
class TUndoListPopup : public QWidget {
public:
  static constexpr int kMaxEntries = 20;
  TUndoListPopup(bool aRedo, QWidget* aParent);
  void SetEntries(const std::vector<std::string>& aNames);
  int VisibleCount() const { return static_cast<int>(fNames.size()); }
  const std::vector<std::string>& Entries() const { return fNames; }
  // 1-based; 0 for none.
  void SetHovered(int aIndex);
  int Hovered() const { return fHovered; }
  QString FooterText() const;
  void Click(int aIndex);
  std::function<void(int aCount)> fOnClick;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void leaveEvent(QEvent* aEvent) override;

private:
  int RowHeight() const;
  int RowAt(int aY) const;
  bool fRedo;
  std::vector<std::string> fNames;
  int fHovered = 0;
};

}  // namespace vf
