// The Edit and Insert menus, the Undo and Redo drop-downs, the Glyph and
// Align or Distribute toolbars and the Complete Composites drop-down.
#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "foundation/appsettings.h"
#include "foundation/languagemanager.h"
#include "foundation/progressthread.h"
#include "foundation/snippets.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphlistview.h"

namespace vf {

namespace {

// Holds the replaceable beep in a function-local static that is created at first use. It returns a
// reference, so CommandBeep and SetBeep work on the same function object.
std::function<void()>& EditBeep() {
  static std::function<void()> beep = [] { QApplication::beep(); };
  return beep;
}

// The text control the clipboard commands act on: a line edit (also inside
// a combo box or number box) or a text editor with the focus.
QWidget* FocusedTextControl() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return nullptr;
  // An editable combo box or a number box can hold the focus on behalf of the line edit inside it,
  // so the inner edit is looked up. A combo box that can't be edited gives null, and the commands
  // then treat it like no text control.
  if (auto* combo = qobject_cast<QComboBox*>(focus)) return combo->isEditable() ? combo->lineEdit() : nullptr;
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) return spin->findChild<QLineEdit*>();
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
    return focus;
  return nullptr;
}

enum class TTextClipboardCommand { tcCut, tcCopy, tcPaste };

// Runs the clipboard command on the focused text control; false when none
// has the focus.
bool TextControlClipboard(TTextClipboardCommand aCommand) {
  QWidget* control = FocusedTextControl();
  // The three editor classes have cut, copy and paste but no common base that declares them, so
  // this generic lambda is instantiated for each type after its cast.
  auto run = [aCommand](auto& aEditor) {
    switch (aCommand) {
      case TTextClipboardCommand::tcCut: aEditor.cut(); break;
      case TTextClipboardCommand::tcCopy: aEditor.copy(); break;
      case TTextClipboardCommand::tcPaste: aEditor.paste(); break;
    }
    // True even when the control had nothing to cut or copy: the command counts as used up there
    // and must not go on to the glyph selection.
    return true;
  };
  // Without a text control the pointer is null. qobject_cast passes null through, so the three
  // tests fail and false tells Cut, Copy and Paste to act on the glyphs instead.
  if (auto* line = qobject_cast<QLineEdit*>(control)) return run(*line);
  if (auto* text = qobject_cast<QTextEdit*>(control)) return run(*text);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return run(*plain);
  return false;
}

}  // namespace

void CommandBeep() { EditBeep()(); }

// An empty function brings back the application's beep, so CommandBeep isn't left with an empty
// std::function, which would throw when called.
void TMainCommands::SetBeep(std::function<void()> aBeep) {
  EditBeep() = aBeep ? std::move(aBeep) : [] { QApplication::beep(); };
}

// ---- items ----

QAction* TMainCommands::NewItem(const char* aName, const QString& aCaption, QObject* aParent) {
  auto* action = new QAction(aCaption, aParent ? aParent : &fWindow);
  action->setObjectName(QString::fromLatin1(aName));
  // A second item of the same name replaces the entry in fItems, while the earlier action stays
  // alive under its parent. Names therefore have to be unique for lookups to find the right one.
  fItems[aName] = action;
  return action;
}

// The menu is the action's parent, so the action is destroyed with it. An empty aAction leaves the
// item unconnected, as for the hidden Repeat and Knife items.
QAction* TMainCommands::AddItem(QMenu& aMenu, const char* aName, const char* aCaption, std::function<void()> aAction) {
  QAction* action = NewItem(aName, QString::fromUtf8(aCaption), &aMenu);
  aMenu.addAction(action);
  if (aAction) connect(action, &QAction::triggered, this, [aAction = std::move(aAction)] { aAction(); });
  return action;
}

// Brackets the command with BeginBusy and EndBusy. The catch ends the busy state before it
// rethrows, so a command that throws doesn't leave the window busy and the exception still reaches
// the caller.
void TMainCommands::Busy(const std::function<void()>& aCommand) {
  fWindow.BeginBusy();
  try {
    aCommand();
  } catch (...) {
    fWindow.EndBusy();
    throw;
  }
  fWindow.EndBusy();
}

void TMainCommands::Refresh() { fWindow.UpdateMenuAndToolWindows({TModelChange::mcMenu}); }

// ---- the Edit menu ----

QMenu* TMainCommands::CreateEditMenu(QMenuBar& aBar) {
  QMenu* edit = aBar.addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("miEdit"));
  // Looked up at each trigger instead of once, because the active window changes while the menu
  // lives on. Gives null unless a font window with a frame is active.
  auto overview = [this]() -> TFontOverViewFrmSelectionHelper* {
    TActiveFormInfo& info = fWindow.ActiveFormInfo();
    return info.IsFont() && info.fFrameFont ? info.fFrameFont->SelectionHelper() : nullptr;
  };
  // Runs aOverview on the overview's selection or aGlyph on the glyph
  // window's controller, whichever is active.
  auto route = [this, overview](std::function<void(TFontOverViewFrmSelectionHelper&)> aOverview,
                                std::function<void(TControllerGlyph&)> aGlyph) {
    // Either function may be empty, and the command then does nothing in that kind of window. The
    // glyph controller is asked only when there is no overview helper. The functions are captured
    // by copy because the returned closure outlives this method.
    return [this, overview, aOverview, aGlyph] {
      if (TFontOverViewFrmSelectionHelper* helper = overview()) {
        if (aOverview) aOverview(*helper);
      } else if (TControllerGlyph* glyph = Glyph()) {
        if (aGlyph) aGlyph(*glyph);
      }
    };
  };

  // The desktop's icon theme comes first; the SVG of the same name in the resources is the
  // fallback. For "edit-cut" that is :/icons/edit-cut.svg.
  auto icon = [](const char* aName) {
    return QIcon::fromTheme(QString::fromLatin1(aName), QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(aName))));
  };
  // Undo and Redo in this menu take one step; larger counts come from the toolbar's drop-down
  // lists.
  QAction* undo = AddItem(*edit, "miEditUndo", "&Undo", [this] { Undo(1); });
  undo->setShortcut(QKeySequence::Undo);
  undo->setIcon(icon("edit-undo"));
  QAction* redo = AddItem(*edit, "miEditRedo", "&Redo", [this] { Redo(1); });
  // A fixed Ctrl+Y where Undo uses the platform's standard key. Shift+Ctrl+Z reaches the same
  // command through a hidden action further down.
  redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
  redo->setIcon(icon("edit-redo"));
  AddItem(*edit, "miEditRepeat", "Re&peat")->setVisible(false);
  edit->addSeparator();
  QAction* cut = AddItem(*edit, "miEditCut", "Cu&t", [this] { Cut(); });
  cut->setShortcut(QKeySequence::Cut);
  cut->setIcon(icon("edit-cut"));
  // The Standard toolbar shows this same action, and BuildEditToolbar gives it its icon, which is
  // why none is set here.
  QAction* copy = AddItem(*edit, "acEditCopy", "&Copy", [this] { Copy(); });
  copy->setShortcut(QKeySequence::Copy);
  QAction* paste = AddItem(*edit, "miEditPaste", "&Paste", [this] { Paste(); });
  paste->setShortcut(QKeySequence::Paste);
  paste->setIcon(icon("edit-paste"));
  // Needs an overview selection; with a glyph window active the trigger does nothing.
  AddItem(*edit, "miEditPasteSpecial", "Paste &Special...", [overview] {
    if (TFontOverViewFrmSelectionHelper* helper = overview()) helper->PasteSpecial();
  });
  QAction* remove = AddItem(*edit, "miEditDelete", "&Delete", [this] { Delete(); });
  remove->setShortcut(QKeySequence::Delete);
  remove->setIcon(icon("edit-delete"));
  edit->addSeparator();
  AddItem(*edit, "miEditSelectAll", "Select &All", [this] { SelectAll(); })->setShortcut(QKeySequence::SelectAll);
  AddItem(*edit, "miEditSelectComposites", "Select C&omposites",
          route([](TFontOverViewFrmSelectionHelper& h) { h.SelectComposites(); }, {}));
  QMenu* tagged = edit->addMenu(QStringLiteral("Select Ta&gged"));
  tagged->menuAction()->setObjectName(QStringLiteral("miEditSelectTaggedGlyphs"));
  // addMenu makes the submenu's own action, so it doesn't pass through NewItem and has to be
  // entered in fItems by hand. The composites and convert submenus need the same.
  fItems["miEditSelectTaggedGlyphs"] = tagged->menuAction();
  // Item names count from 1 and tags from 0: miEditSelectTaggedGlyphs1 selects tag 0 and
  // miEditSelectTaggedGlyphs5 tag 4. The captions are still empty at this point.
  for (int tag = 0; tag < 5; ++tag) {
    const std::string name = "miEditSelectTaggedGlyphs" + std::to_string(tag + 1);
    AddItem(*tagged, name.c_str(), "", route([tag](TFontOverViewFrmSelectionHelper& h) { h.SelectTaggedGlyphs(tag); }, {}));
  }
  AddItem(*edit, "miEditClearSelection", "C&lear Selection",
          route([](TFontOverViewFrmSelectionHelper& h) { h.DeselectSelection(); },
                [](TControllerGlyph& g) { g.DeselectSelection(); }));
  AddItem(*edit, "miEditInvertSelection", "I&nvert Selection",
          route([](TFontOverViewFrmSelectionHelper& h) { h.Invert(); }, [](TControllerGlyph& g) { g.InvertSelection(); }));
  edit->addSeparator();

  QMenu* composites = edit->addMenu(QStringLiteral("Complete Com&posites"));
  composites->menuAction()->setObjectName(QStringLiteral("miEditCompositesNew"));
  fItems["miEditCompositesNew"] = composites->menuAction();
  const char* compositeItems[4][2] = {{"miEditCompositesNewAuto", "&Auto (recommended)"},
                                      {"miEditCompositesNewAnchor", "Anchor &Based"},
                                      {"miEditCompositesNewAnchorEx", "Anchor Based &Reposition"},
                                      {"miEditCompositesNewCC", "&Composite Data"}};
  // The row's index is the mode, which CompleteComposites casts to TCompleteCompositesAction, so
  // the rows must stay in the enum's order. False leaves the stored default as it is.
  for (int mode = 0; mode < 4; ++mode)
    AddItem(*composites, compositeItems[mode][0], compositeItems[mode][1], [this, mode] { CompleteComposites(mode, false); });
  AddItem(*edit, "miEditMakeSimple", "&Make Simple",
          route([](TFontOverViewFrmSelectionHelper& h) { h.GlyphsDecompose(); },
                [](TControllerGlyph& g) { g.GlyphsDecompose(); }));
  AddItem(*edit, "miEditMakeEmpty", "Make &Empty",
          route([](TFontOverViewFrmSelectionHelper& h) { h.MakeGlyphsEmpty(); }, [](TControllerGlyph& g) { g.MakeEmpty(); }));
  AddItem(*edit, "miEditCustomFormula", "Custom Formula...",
          route([](TFontOverViewFrmSelectionHelper& h) { h.CustomFormula(); }, [](TControllerGlyph& g) { g.CustomFormula(); }));
  QMenu* convert = edit->addMenu(QStringLiteral("Con&vert Contours"));
  convert->menuAction()->setObjectName(QStringLiteral("miEditConvertContours"));
  fItems["miEditConvertContours"] = convert->menuAction();
  for (const auto& [name, caption, curve] :
       {std::tuple{"miEditConvertContoursQuadratic", "&Quadratic (TrueType)", TBezierCurve::bcQuadraticTTF},
        std::tuple{"miEditConvertContoursCubic", "&Cubic (PostScript)", TBezierCurve::bcCubicCFF}}) {
    // Copied to a plain local because a lambda can't capture a structured binding before C++20.
    // The loops below do the same with op and which.
    const TBezierCurve to = curve;
    AddItem(*convert, name, caption,
            route([to](TFontOverViewFrmSelectionHelper& h) { h.SelectedGlyphsConvertGlyphOutlines(to); },
                  [to](TControllerGlyph& g) { g.ConvertGlyphOutlines(to); }));
  }
  // With an empty first function this is a command for glyph windows only. The curve point items
  // below are built the same way.
  AddItem(*edit, "miEditChangeDirection", "C&hange Contour Direction",
          route({}, [](TControllerGlyph& g) { g.ChangeSelectedContoursDirection(); }));
  AddItem(*edit, "miEditOptimizeContours", "Optimi&ze Contours",
          route([](TFontOverViewFrmSelectionHelper& h) { h.OptimizeContours(); },
                [](TControllerGlyph& g) { g.OptimizeContours(); }));
  QMenu* overlap = edit->addMenu(QStringLiteral("Combine Con&tours"));
  overlap->menuAction()->setObjectName(QStringLiteral("miEditMSIContours"));
  for (const auto& [name, caption, operation] :
       {std::tuple{"miEditMSIContoursMerge", "&Union", TMSIOperation::opUnion},
        std::tuple{"miEditMSIContoursIntersect", "&Intersection", TMSIOperation::opIntersection},
        std::tuple{"miEditMSIContoursExclusion", "&Exclusion", TMSIOperation::opExclusion}}) {
    const TMSIOperation op = operation;
    AddItem(*overlap, name, caption,
            route([op](TFontOverViewFrmSelectionHelper& h) { h.ContoursOperation(op); },
                  [op](TControllerGlyph& g) { g.ContoursOperation(op); }));
  }
  // The Knife is the Drawing toolbar's tool; its menu item stays hidden.
  AddItem(*overlap, "miEditMSIKnife", "&Knife")->setVisible(false);
  QMenu* curve = edit->addMenu(QStringLiteral("C&urve Points"));
  curve->menuAction()->setObjectName(QStringLiteral("miEditCurve"));
  AddItem(*curve, "miEditCurveOn", "&On", route({}, [](TControllerGlyph& g) { g.ChangeSelectedPointsCurveKind(true); }));
  AddItem(*curve, "miEditCurveOff", "O&ff", route({}, [](TControllerGlyph& g) { g.ChangeSelectedPointsCurveKind(false); }));
  AddItem(*edit, "miEditJoinContours", "&Join Contours", route({}, [](TControllerGlyph& g) { g.JoinPoints(); }))
      ->setVisible(false);
  AddItem(*edit, "miEditSplitContours", "Split Contours", route({}, [](TControllerGlyph& g) { g.SplitPoints(); }))
      ->setVisible(false);

  // Extra shortcuts of Cut, Paste and Redo.
  for (const auto& [name, shortcut, command] :
       {std::tuple{"miHSEditCutShortcut", "Shift+Del", 0}, std::tuple{"miHSEditPasteShortcut", "Shift+Ins", 1},
        std::tuple{"miHSEditRedoShortcut", "Shift+Ctrl+Z", 2}}) {
    // This action is on no menu; adding it to the window is what makes its shortcut work. The last
    // tuple member picks the command: 0 is Cut, 1 is Paste and 2 is Redo.
    QAction* hidden = NewItem(name, QStringLiteral("Hidden"));
    hidden->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    const int which = command;
    connect(hidden, &QAction::triggered, this, [this, which] {
      if (which == 0) Cut();
      else if (which == 1) Paste();
      else Redo(1);
    });
    fWindow.addAction(hidden);
  }
  return edit;
}

// Builds the Insert menu. Characters and Glyphs need an active font window, Points needs a glyph
// window and Glyph serves both; elsewhere their triggers do nothing. The two contour items pass
// their own action on to ChooseTool.
QMenu* TMainCommands::CreateInsertMenu(QMenuBar& aBar) {
  QMenu* insert = aBar.addMenu(QStringLiteral("&Insert"));
  insert->setObjectName(QStringLiteral("miInsert"));
  AddItem(*insert, "miInsertCharacter", "Ch&aracters...", [this] {
    TActiveFormInfo& info = fWindow.ActiveFormInfo();
    if (info.IsFont() && info.fFrameFont) info.fFrameFont->ShowAddCharacter(-1);
  });
  AddItem(*insert, "miInsertGlyphs", "&Glyphs...", [this] {
    TActiveFormInfo& info = fWindow.ActiveFormInfo();
    if (info.IsFont() && info.fFrameFont) info.fFrameFont->ShowInsertGlyphs();
  });
  insert->addSeparator();
  // The action is looked up by name when triggered, because it doesn't exist yet while this lambda
  // is handed to AddItem.
  AddItem(*insert, "miInsertFreeDraw", "&Free Draw Contours...", [this] { ChooseTool(Item("miInsertFreeDraw")); });
  AddItem(*insert, "miInsertContour", "&Contour...", [this] { ChooseTool(Item("miInsertContour")); });
  AddItem(*insert, "miAddCGM", "&Glyph...", [this] {
    Busy([this] {
      TActiveFormInfo& info = fWindow.ActiveFormInfo();
      if (info.IsFont() && info.fFrameFont) info.fFrameFont->AddCompositeGlyphMember();
      else if (TControllerGlyph* glyph = Glyph()) glyph->AddCompositeGlyphMember();
    });
  });
  AddItem(*insert, "miInsertPoints", "&Points", [this] {
    if (TControllerGlyph* glyph = Glyph()) glyph->AddSelectedPoints();
  });
  return insert;
}

// ---- the Edit commands ----

void TMainCommands::Undo(int aCount) {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  // The glyph window's frame takes the whole count in one call, otherwise the font's frame does.
  // With neither active nothing is undone.
  if (TFrameGlyph* glyph = GlyphWindow())
    glyph->PerformUndo(aCount);
  else if (info.IsFont() && info.fFrameFont)
    info.fFrameFont->PerformUndo(aCount);
}

// Chooses between the windows as Undo does. aCount is the row clicked in the Redo list, or 1 from
// the menu, the toolbar button and the shortcuts.
void TMainCommands::Redo(int aCount) {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  if (TFrameGlyph* glyph = GlyphWindow())
    glyph->PerformRedo(aCount);
  else if (info.IsFont() && info.fFrameFont)
    info.fFrameFont->PerformRedo(aCount);
}

void TMainCommands::Cut() {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  if (info.IsFont() && info.fFrameFont) {
    // Has to come before the selection helper: with the caret in an edit field, Ctrl+X would
    // otherwise act on the selected glyphs. The glyph window's branch makes no such test and goes
    // straight to its controller.
    if (TextControlClipboard(TTextClipboardCommand::tcCut)) return;
    if (TFontOverViewFrmSelectionHelper* helper = info.fFrameFont->SelectionHelper()) helper->Cut();
  } else if (TControllerGlyph* glyph = Glyph()) {
    glyph->CutSelection();
  }
}

// Routed like Cut: in a font window the focused text control or else the overview's selection,
// otherwise the glyph controller.
void TMainCommands::Copy() {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  if (info.IsFont() && info.fFrameFont) {
    if (TextControlClipboard(TTextClipboardCommand::tcCopy)) return;
    if (TFontOverViewFrmSelectionHelper* helper = info.fFrameFont->SelectionHelper()) helper->Copy();
  } else if (TControllerGlyph* glyph = Glyph()) {
    glyph->CopySelection();
  }
}

// Differs from Cut and Copy in two ways: the overview case goes through the window's
// FrameFontPaste instead of the selection helper, and the glyph case runs inside Busy.
void TMainCommands::Paste() {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  if (info.IsFont() && info.fFrameFont) {
    if (TextControlClipboard(TTextClipboardCommand::tcPaste)) return;
    fWindow.FrameFontPaste();
  } else if (TControllerGlyph* glyph = Glyph()) {
    Busy([glyph] { glyph->PasteSelection(); });
  }
}

// Depends on the focus as well as on the active window. In a font window a text control gets a
// Delete key, and glyphs are deleted only with the focus in their list. In a glyph window the
// focus must lie in that window, so pressing Delete while working elsewhere leaves the outline
// alone.
void TMainCommands::Delete() {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  QWidget* focus = QApplication::focusWidget();
  if (info.IsFont() && info.fFrameFont) {
    if (QWidget* control = FocusedTextControl()) {
      // The control deletes its selection or the character at the caret.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
      // sendEvent handles the event before it returns, so the two events can live on the stack.
      // Posting them would hand their ownership to the event queue.
      QApplication::sendEvent(control, &press);
      QApplication::sendEvent(control, &release);
      return;
    }
    // Only the glyph list's focus deletes glyphs (not the category tree's).
    TFontOverViewFrmSelectionHelper* helper = info.fFrameFont->SelectionHelper();
    QWidget* list = &info.fFrameFont->GlyphListView();
    // The focus may sit on the list or on a widget inside it, such as its viewport. A null focus
    // counts as not in the list.
    const bool listFocus = focus && (focus == list || list->isAncestorOf(focus));
    if (helper && listFocus) helper->Delete();
  } else if (TControllerGlyph* glyph = Glyph()) {
    TFrameGlyph* window = GlyphWindow();
    if (focus && (focus == window || window->isAncestorOf(focus))) glyph->DeleteSelection();
  }
}

// In a font window the focus decides: the text of a combo box, line edit or number box, then the
// rows of a tree, and the overview's glyphs only when none of these applies. A null focus fails
// the casts and so selects the glyphs.
void TMainCommands::SelectAll() {
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  QWidget* focus = QApplication::focusWidget();
  if (info.IsFont() && info.fFrameFont) {
    // A combo box without an edit field has no text to select and falls through to the overview.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) return combo->lineEdit()->selectAll();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) return line->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) return spin->selectAll();
    if (auto* tree = qobject_cast<QTreeView*>(focus)) return tree->selectAll();
    if (TFontOverViewFrmSelectionHelper* helper = info.fFrameFont->SelectionHelper()) helper->SelectAll();
  } else if (TControllerGlyph* glyph = Glyph()) {
    glyph->SelectAll();
  }
}

// The setting counts from 1 and the modes from 0: a stored 3 is mode 2, Anchor Based Reposition. A
// stored 1, and a value outside 1 to 4, gives mode 0, so the result stays within 0 to 3.
int TMainCommands::DefaultCompleteCompositesMode() const {
  switch (AppSettings().CompleteCompositesAction) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}

// Stores aMode + 1, which DefaultCompleteCompositesMode turns back: choosing mode 2 stores 3. The
// toolbar's drop-down entries pass true for aSetDefault, so the choice becomes what the button
// does from then on; the Edit menu and the button itself pass false.
void TMainCommands::CompleteComposites(int aMode, bool aSetDefault) {
  if (aSetDefault) AppSettings().CompleteCompositesAction = aMode + 1;
  const auto mode = static_cast<TCompleteCompositesAction>(aMode);
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  if (info.IsFont() && info.fFrameFont) {
    if (TFontOverViewFrmSelectionHelper* helper = info.fFrameFont->SelectionHelper()) helper->CompleteComposites(mode);
  } else if (TFrameGlyph* window = GlyphWindow(); window && window->ValidGlyph()) {
    // The window's glyph alone, whatever the overview has selected.
    TTrueTypeFontManager* manager = window->FontManager();
    // CompleteComposites takes no glyph argument, so the glyph is passed through the manager's
    // selection list. Clear comes first so that no earlier entry is completed along with it. The
    // previous selection isn't put back here.
    manager->SelectedGlyphList().Clear();
    manager->SelectedGlyphList().SelectSingleGlyph(window->GlyphIndex());
    manager->CompleteComposites(mode);
  }
  if (aSetDefault) Refresh();
}

// ---- the Undo and Redo lists ----

TUndoListPopup::TUndoListPopup(bool aRedo, QWidget* aParent) : QWidget(aParent), fRedo(aRedo) {
  // Without mouse tracking, move events arrive only while a button is held down, and the rows
  // would not light up as the mouse passes.
  setMouseTracking(true);
  setObjectName(aRedo ? QStringLiteral("RedoList") : QStringLiteral("UndoList"));
}

// Keeps at most kMaxEntries names. The mark goes back to 0 because one left from the last opening
// could lie past the end of a shorter list. The size hint depends on the names, so the geometry is
// updated after they are set.
void TUndoListPopup::SetEntries(const std::vector<std::string>& aNames) {
  fNames.assign(aNames.begin(), aNames.begin() + std::min<size_t>(aNames.size(), kMaxEntries));
  fHovered = 0;
  updateGeometry();
  adjustSize();
  update();
}

// fHovered is a number of steps, not a single row: 0 marks nothing, and 3 marks rows 1 to 3, just
// as a click on row 3 takes three steps. The clamp keeps it within the visible rows, and an
// unchanged value skips the repaint while the mouse moves inside one row.
void TUndoListPopup::SetHovered(int aIndex) {
  aIndex = std::clamp(aIndex, 0, VisibleCount());
  if (aIndex == fHovered) return;
  fHovered = aIndex;
  update();
}

QString TUndoListPopup::FooterText() const {
  // With nothing marked the footer shows the cancel text, since releasing the mouse there performs
  // no step.
  if (fHovered <= 0) return QString::fromStdString(GetSnippetText(sGlobalMsgDlgCancel));
  return QString::fromStdString(
      FormatNumberSnippetCount(fRedo ? sGlobalTextRedoNumber : sGlobalTextUndoNumber, fHovered));
}

// Rows count from 1 and the row is also the number of steps handed to fOnClick. Row 0, which RowAt
// gives for the footer, is refused.
void TUndoListPopup::Click(int aIndex) {
  if (aIndex < 1 || aIndex > VisibleCount()) return;
  if (fOnClick) fOnClick(aIndex);
}

// Painting, hit testing and the size hint share this height; if one used another value, clicks
// would land on the wrong row.
int TUndoListPopup::RowHeight() const { return fontMetrics().height() + 6; }

int TUndoListPopup::RowAt(int aY) const {
  // With rows 20 pixels high, y 5 is row 1 and y 45 is 45 / 20 + 1 = 3. A position in the footer
  // gives a number above VisibleCount and so returns 0.
  const int row = aY / RowHeight() + 1;
  return row >= 1 && row <= VisibleCount() ? row : 0;
}

QSize TUndoListPopup::sizeHint() const {
  int width = 300;
  for (const std::string& name : fNames)
    width = std::max(width, fontMetrics().horizontalAdvance(QString::fromStdString(name)) + 16);
  return {width, RowHeight() * VisibleCount() + 24};
}

void TUndoListPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& pal = palette();
  const int h = RowHeight();
  for (int i = 0; i < VisibleCount(); ++i) {
    const QRect row(0, i * h, width(), h);
    // i counts from 0 and fHovered from 1: with fHovered at 2, the rows with i of 0 and 1 are
    // marked.
    const bool marked = i + 1 <= fHovered;
    painter.fillRect(row, pal.color(marked ? QPalette::Highlight : QPalette::Button));
    painter.setPen(pal.color(marked ? QPalette::HighlightedText : QPalette::ButtonText));
    painter.drawText(row.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(fNames[static_cast<size_t>(i)]));
  }
  // The footer takes whatever height is left under the rows, so no strip stays unpainted when the
  // widget is taller than its size hint.
  const QRect footer(0, VisibleCount() * h, width(), height() - VisibleCount() * h);
  painter.fillRect(footer, pal.color(QPalette::Button));
  painter.setPen(pal.color(QPalette::Shadow));
  painter.drawLine(footer.topLeft(), footer.topRight());
  painter.setPen(pal.color(QPalette::ButtonText));
  painter.drawText(footer, Qt::AlignCenter, FooterText());
}

// Over the footer RowAt gives 0, so moving there clears the marks and brings back the cancel text.
void TUndoListPopup::mouseMoveEvent(QMouseEvent* aEvent) { SetHovered(RowAt(aEvent->position().toPoint().y())); }

void TUndoListPopup::mouseReleaseEvent(QMouseEvent* aEvent) {
  const int row = RowAt(aEvent->position().toPoint().y());
  if (row <= 0) return;
  // The list is a widget inside the menu, so a release on it doesn't close the menu by itself. The
  // nearest enclosing QMenu is closed first and the command runs after that. A release on the
  // footer has already returned and leaves the menu open.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* menu = qobject_cast<QMenu*>(w)) {
      menu->close();
      break;
    }
  Click(row);
}

void TUndoListPopup::leaveEvent(QEvent*) { SetHovered(0); }

// Runs each time the drop-down is about to show, so the list follows the current history. Index 0
// has to be the step that is undone or redone first, because row n stands for n steps. Capping the
// count here avoids fetching names that SetEntries would drop. Without a font manager the list is
// emptied.
void TMainCommands::FillUndoList(TUndoListPopup& aList, bool aRedo) {
  std::vector<std::string> names;
  TActiveFormInfo& info = fWindow.ActiveFormInfo();
  if (info.fFrameFont && info.fFrameFont->fFontManager) {
    TqscUndoRedoRepeatStreamer& streamer = info.fFrameFont->fFontManager->UndoRedoRepeat();
    const int count = std::min(aRedo ? streamer.RedoCount() : streamer.UndoCount(), TUndoListPopup::kMaxEntries);
    for (int i = 0; i < count; ++i) names.push_back(aRedo ? streamer.GetRedoName(i) : streamer.GetUndoName(i));
  }
  aList.SetEntries(names);
}

// ---- toolbars ----

void TMainCommands::BuildEditToolbar() {
  // Without this toolbar nothing is built, so the button entries in fItems and the two popup lists
  // aren't set either.
  QToolBar* standard = fWindow.findChild<QToolBar*>(QStringLiteral("tbStandard"));
  if (!standard) return;
  // The first pass makes Undo and the second Redo: a button that takes one step, and a drop-down
  // whose list passes the clicked row as the number of steps.
  for (bool redo : {false, true}) {
    QAction* button = NewItem(redo ? "btnRedo" : "btnUndo", redo ? QStringLiteral("Redo") : QStringLiteral("Undo"));
    button->setIcon(QIcon::fromTheme(redo ? QStringLiteral("edit-redo") : QStringLiteral("edit-undo"),
                                     QIcon(redo ? QStringLiteral(":/icons/edit-redo.svg")
                                                : QStringLiteral(":/icons/edit-undo.svg"))));
    connect(button, &QAction::triggered, this, [this, redo] { redo ? Redo(1) : Undo(1); });
    auto* menu = new QMenu(standard);
    menu->setObjectName(redo ? QStringLiteral("RedoMenu") : QStringLiteral("UndoMenu"));
    auto* list = new TUndoListPopup(redo, menu);
    list->fOnClick = [this, redo](int aCount) { redo ? Redo(aCount) : Undo(aCount); };
    // A QMenu holds actions, not widgets, so the list is wrapped in a QWidgetAction, which takes
    // ownership of it. The menu owns that action and the toolbar owns the menu.
    auto* holder = new QWidgetAction(menu);
    holder->setDefaultWidget(list);
    menu->addAction(holder);
    connect(menu, &QMenu::aboutToShow, this, [this, list, redo] { FillUndoList(*list, redo); });
    button->setMenu(menu);
    standard->addAction(button);
    // In this mode the button's face runs the single step and only its arrow opens the list.
    if (auto* tool = qobject_cast<QToolButton*>(standard->widgetForAction(button)))
      tool->setPopupMode(QToolButton::MenuButtonPopup);
    (redo ? fRedoList : fUndoList) = list;
  }
  standard->addSeparator();
  const std::tuple<const char*, const char*, const char*, int> clipboard[] = {
      {"btnCut", "Cut", "edit-cut", 0}, {"btnCopy", "Copy", "edit-copy", 1}, {"btnPaste", "Paste", "edit-paste", 2}};
  for (const auto& [name, caption, icon, which] : clipboard) {
    // Copy reuses the Edit menu's action, so both places share one enabled state. It is connected
    // already, and a second connection would copy twice. Cut and Paste get actions of their own.
    QAction* button = which == 1 ? Item("acEditCopy") : NewItem(name, QString::fromLatin1(caption));
    if (which != 1) {
      const int command = which;
      connect(button, &QAction::triggered, this, [this, command] { command == 0 ? Cut() : Paste(); });
    }
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon),
                                     QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(icon)))));
    standard->addAction(button);
  }
}

void TMainCommands::BuildGlyphToolbars() {
  // Fetches the glyph controller when the button is clicked, not when the toolbar is built.
  // Without one the click does nothing.
  auto glyphCommand = [this](std::function<void(TControllerGlyph&)> aCommand) {
    return [this, aCommand] {
      if (TControllerGlyph* glyph = Glyph()) aCommand(*glyph);
    };
  };
  // NewItem gives the action to the window and registers it. With a null aBar it is made but not
  // placed, which the Complete Composites button and its drop-down entries use.
  auto add = [this](QToolBar* aBar, const char* aName, const char* aCaption, std::function<void()> aAction,
                    const char* aIcon = nullptr) {
    QAction* action = NewItem(aName, QString::fromLatin1(aCaption));
    if (aIcon) action->setIcon(QIcon::fromTheme(QString::fromLatin1(aIcon)));
    if (aAction) connect(action, &QAction::triggered, this, [aAction = std::move(aAction)] { aAction(); });
    if (aBar) aBar->addAction(action);
    return action;
  };
  // Triggers the menu item of that name, so button and menu run the same code, and a disabled item
  // makes its button do nothing too. The lambda keeps only the pointer, so aMenuItem must outlive
  // it, as the string literals passed here do.
  auto mirror = [this](const char* aMenuItem) {
    return [this, aMenuItem] {
      if (QAction* item = Item(aMenuItem)) item->trigger();
    };
  };
  if (QToolBar* glyph = fWindow.findChild<QToolBar*>(QStringLiteral("tbGlyph"))) {
    add(glyph, "btnMakeEmpty", "Make Empty", mirror("miEditMakeEmpty"));
    add(glyph, "btnMakeSimple", "Make Simple", mirror("miEditMakeSimple"));
    add(glyph, "btnCustomFormula", "Custom Formula", mirror("miEditCustomFormula"));
    glyph->addSeparator();
    add(glyph, "btnChangeDirection", "Change Direction", mirror("miEditChangeDirection"));
    add(glyph, "btnOptimizeContours", "Optimize Contours", mirror("miEditOptimizeContours"));
    add(glyph, "btnMSIMerge", "Union", mirror("miEditMSIContoursMerge"));
    add(glyph, "btnMSIIntersect", "Intersection", mirror("miEditMSIContoursIntersect"));
    add(glyph, "btnMSIExclusion", "Exclusion", mirror("miEditMSIContoursExclusion"));
    glyph->addSeparator();
    // Flip and Mirror are one controller call with the -1 in the second or the first argument. The
    // two rotations likewise differ only in sign, 90 for left and -90 for right.
    add(glyph, "btnFlip", "Flip", glyphCommand([](TControllerGlyph& g) { g.FlipSelection(1, -1); }),
        "object-flip-vertical");
    add(glyph, "btnMirror", "Mirror", glyphCommand([](TControllerGlyph& g) { g.FlipSelection(-1, 1); }),
        "object-flip-horizontal");
    add(glyph, "btnRotateLeft", "Rotate Left", glyphCommand([](TControllerGlyph& g) { g.RotateSelection(90); }),
        "object-rotate-left");
    add(glyph, "btnRotateRight", "Rotate Right", glyphCommand([](TControllerGlyph& g) { g.RotateSelection(-90); }),
        "object-rotate-right");
    // The point-forcing buttons are kept out of sight.
    for (const auto& [name, caption, which] :
         {std::tuple{"btnPointsForceG1", "S", 0}, std::tuple{"btnPointsForceAlign", "SA", 1},
          std::tuple{"btnPointsForceHarmonize", "H", 2}, std::tuple{"btnPointsForceRound", "R", 3}}) {
      const int command = which;
      add(glyph, name, caption, glyphCommand([command](TControllerGlyph& g) {
            if (command == 0) g.SelectedPointsForceG1();
            else if (command == 1) g.SelectedPointsForceAlign();
            else if (command == 2) g.SelectedPointsHarmonize();
            else g.SelectedPointsRound();
          }))->setVisible(false);
    }
    glyph->addSeparator();
    add(glyph, "btnBringToFront", "Bring to Front", glyphCommand([](TControllerGlyph& g) { g.ObjectBringtoFront(); }));
    add(glyph, "btnBringForward", "Bring Forward", glyphCommand([](TControllerGlyph& g) { g.ObjectBringForward(); }));
    add(glyph, "btnSendBackward", "Send Backward", glyphCommand([](TControllerGlyph& g) { g.ObjectSendBackward(); }));
    add(glyph, "btnSendToBack", "Send to Back", glyphCommand([](TControllerGlyph& g) { g.ObjectSendtoBack(); }));
  }
  if (QToolBar* align = fWindow.findChild<QToolBar*>(QStringLiteral("tbAlignment"))) {
    // A null icon name leaves the button with just its caption, as for top, middle and bottom.
    const std::tuple<const char*, const char*, TAlignAction, const char*> aligns[] = {
        {"btnAlignLeft", "Align Left", TAlignAction::aaAlignLeft, "format-justify-left"},
        {"btnAlignCenter", "Align Center", TAlignAction::aaAlignCenter, "format-justify-center"},
        {"btnAlignRight", "Align Right", TAlignAction::aaAlignRight, "format-justify-right"},
        {"btnAlignTop", "Align Top", TAlignAction::aaAlignTop, nullptr},
        {"btnAlignMiddle", "Align Middle", TAlignAction::aaAlignMiddle, nullptr},
        {"btnAlignBottom", "Align Bottom", TAlignAction::aaAlignBottom, nullptr}};
    for (const auto& [name, caption, action, icon] : aligns) {
      const TAlignAction a = action;
      add(align, name, caption, glyphCommand([a](TControllerGlyph& g) { g.ActionAlign(a); }), icon);
    }
    align->addSeparator();
    add(align, "btnDistributeHorizontally", "Distribute Horizontally",
        glyphCommand([](TControllerGlyph& g) { g.ActionDistribute(TDistributeAction::daHorizontally); }));
    add(align, "btnDistributeVertically", "Distribute Vertically",
        glyphCommand([](TControllerGlyph& g) { g.ActionDistribute(TDistributeAction::daVertically); }));
  }
  if (QToolBar* tools = fWindow.findChild<QToolBar*>(QStringLiteral("tbTools"))) {
    // Reads the stored default at each click and runs it without storing it again.
    QAction* button = add(nullptr, "btnCompositesNew", "Complete Composites",
                          [this] { CompleteComposites(DefaultCompleteCompositesMode(), false); });
    auto* menu = new QMenu(tools);
    const char* items[4][3] = {{"btnCompositesNewAuto", "&Auto", "Complete composites automatically"},
                               {"btnCompositesNewAnchor", "Anchor &Based", "Complete composites based on anchors"},
                               {"btnCompositesNewAnchorEx", "Anchor Based &Reposition",
                                "Complete composites based on anchors and reposition existing ones"},
                               {"btnCompositesNewCC", "&Composite Data", "Complete composites from composite data"}};
    // An action group is exclusive by default, so at most one of the four modes shows a check
    // mark. None is checked at this point.
    auto* group = new QActionGroup(menu);
    for (int mode = 0; mode < 4; ++mode) {
      // As in the Edit menu the row's index is the mode, so both tables must keep the same order.
      // True also makes the chosen mode the button's default.
      QAction* item = add(nullptr, items[mode][0], items[mode][1], [this, mode] { CompleteComposites(mode, true); });
      item->setToolTip(QString::fromLatin1(items[mode][2]));
      item->setCheckable(true);
      group->addAction(item);
      menu->addAction(item);
    }
    button->setMenu(menu);
    tools->addAction(button);
    if (auto* tool = qobject_cast<QToolButton*>(tools->widgetForAction(button)))
      tool->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

// Call this after CreateEditMenu, because BuildEditToolbar takes the acEditCopy action from there
// and uses it at once. The Glyph toolbar looks its menu items up only when clicked and adds no
// further demand on the order.
void TMainCommands::CreateToolbarItems() {
  BuildEditToolbar();
  BuildDrawingToolbar();
  BuildGlyphToolbars();
  BuildOverviewToolbar();
}

}  // namespace vf
