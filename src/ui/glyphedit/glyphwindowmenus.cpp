// The glyph window's canvas menus. Each is rebuilt at every popup from the
// controller's state, so its enabling and checks are always current.
#include "ui/glyphedit/glyphwindowmenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QString>

#include <functional>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/tagsettings.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/controllerglyph.h"

namespace vf {

namespace {

using TGlyphMenuCommand = std::function<void()>;

// Builds one action, adds it to aMenu and returns it so that the caller can still set visibility,
// a check mark or a shortcut. aName becomes the object name by which the entry can be looked up,
// while aCaption is the text shown. The command is held by the connection and goes with the
// action, so whatever it captures by reference must live as long as the menu entry.
QAction* GlyphMenuEntry(QMenu& aMenu, const char* aName, const char* aCaption, bool aEnabled, TGlyphMenuCommand aCommand,
                      const char* aHint = nullptr) {
  QAction* action = aMenu.addAction(QString::fromUtf8(aCaption));
  action->setObjectName(QString::fromLatin1(aName));
  action->setEnabled(aEnabled);
  if (aHint) action->setStatusTip(QString::fromUtf8(aHint));
  // A failing command reports its error and leaves the window usable.
  if (aCommand)
    QObject::connect(action, &QAction::triggered, action, [command = std::move(aCommand)] {
      // The exception has to stop here, because Qt does not support exceptions thrown out of a
      // slot through its event loop. Only types derived from std::exception are caught, and
      // without an fShowError hook the message is dropped.
      try {
        command();
      } catch (const std::exception& e) {
        const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
        if (hooks.fShowError) hooks.fShowError(e.what());
      }
    });
  return action;
}

// The submenu becomes a child of aMenu, which is what lets ClearGlyphMenu find and delete it
// later.
QMenu* GlyphSubmenu(QMenu& aMenu, const char* aName, const char* aCaption) {
  QMenu* sub = aMenu.addMenu(QString::fromUtf8(aCaption));
  sub->setObjectName(QString::fromLatin1(aName));
  // The menu and the action that stands for it in the parent are separate objects, so both get the
  // name and a lookup among either kind succeeds.
  sub->menuAction()->setObjectName(QString::fromLatin1(aName));
  return sub;
}

// The facts the element menu's enabling is made of.
struct TGlyphElementsMenuFacts {
  // E and P tell element mode from point mode and are never both true. M is true when the active
  // layer is valid and is a master.
  bool E = false, P = false, M = false;
  // k counts the selected elements, c all elements and m the selected points; i is the index of
  // the selected element. They keep these defaults wherever the mode or layer does not supply
  // them.
  int k = 0, c = 0, i = -1, m = 0;
  bool e1 = false;
  bool front = false, back = false;
  bool pointsOnOneContour = false;
  bool hasColor = false;
};

// Takes one snapshot of the controller, from which FillGlyphElementsMenu derives most of its
// enabling. Element counts are filled only in element mode and point counts only in point mode, so
// a count above zero also implies the right mode and a master layer.
TGlyphElementsMenuFacts GlyphElementsMenuFacts(const TControllerGlyph& aController) {
  TGlyphElementsMenuFacts f;
  const TElementSelectionMode mode = aController.SelectionMode();
  f.E = mode == TElementSelectionMode::smElement;
  f.P = mode == TElementSelectionMode::smPoint;
  f.M = aController.ValidLayer() && aController.ActiveLayerIsMaster();
  f.hasColor = aController.CurrentGlyphIsColor();
  // Away from a master layer all counts stay zero, which disables the entries that depend on a
  // selection. hasColor is read before this return because Colorize is offered whatever the layer
  // is.
  if (!f.M) return f;
  const TGlyphWindowSelection s = aController.SelectionState();
  f.c = s.fElementCount;
  if (f.E) {
    f.k = s.fSelectedElements;
    f.i = s.fSelectedElementIndex;
    f.e1 = aController.GetSelectedGlyphMember() != nullptr;
    if (f.k == 1) {
      // A lower index is nearer the front. With three elements, index 0 can only go back, index 1
      // can go both ways and index 2 can only come forward.
      f.front = f.i > 0;
      f.back = f.i < f.c - 1;
    } else if (f.k > 1 && f.k < f.c) {
      // A group that is part of the elements may move either way. When every element is selected
      // there is nothing to move past, so both flags stay false.
      f.front = f.back = true;
    }
  }
  if (f.P) {
    f.m = s.fSelectedPoints;
    f.pointsOnOneContour = s.fPointsOnOneContour;
  }
  return f;
}

// Shared by the element and the colour menu. The four flags are easy to swap: they come as front,
// forward, back, backward, while the entries are added as front, back, forward, backward.
void GlyphMenuOrderEntries(QMenu& aMenu, TControllerGlyph& g, bool aFront, bool aForward, bool aBack, bool aBackward) {
  GlyphMenuEntry(aMenu, "miOrderBringToFront", "Bring to Fron&t", aFront, [&g] { g.ObjectBringtoFront(); });
  GlyphMenuEntry(aMenu, "miOrderSendToBack", "Send to Bac&k", aBack, [&g] { g.ObjectSendtoBack(); });
  GlyphMenuEntry(aMenu, "miOrderBringForward", "Bring &Forward", aForward, [&g] { g.ObjectBringForward(); });
  GlyphMenuEntry(aMenu, "miOrderSendBackward", "Send &Backward", aBackward, [&g] { g.ObjectSendBackward(); });
}

// The mode changes last, so if Colorize throws, the selection mode is left as it was and the
// handler in GlyphMenuEntry reports the error.
void GlyphColorizeCommand(TControllerGlyph& g) {
  g.SyncNeeded();
  g.Colorize();
  g.SetSelectionMode(TElementSelectionMode::smColorCOLR);
}

QAction* GlyphMenuDeleteEntry(QMenu& aMenu, TControllerGlyph& g) {
  return GlyphMenuEntry(aMenu, "acDelete", "&Delete", g.CanDelete(), [&g] { g.DeleteSelection(); });
}

// Empties a menu that is filled again: its entries and its submenus go.
void ClearGlyphMenu(QMenu& aMenu) {
  aMenu.clear();
  // clear() removes the submenu's action but not the QMenu behind it, so without this line each
  // refill would leave old submenus behind. Only direct children are listed, since deleting a
  // submenu already deletes the ones nested in it.
  qDeleteAll(aMenu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
}

// Qt reads a single ampersand in a caption as a mnemonic mark. A tag described as "R&D" becomes
// "R&&D" and is shown as "R&D", instead of losing the sign and underlining the D.
QString GlyphTagCaption(const std::string& aName) {
  QString caption = QString::fromStdString(aName);
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}

}  // namespace

TGlyphContextMenu GlyphContextMenuKind(const TControllerGlyph& aController) {
  using M = TGlyphMode;
  if (aController.LeftMouseButtonDown()) return TGlyphContextMenu::gcmNone;
  const M mode = aController.GlyphMode();
  // Tested before the glyph and layer checks, so the text tool gets its menu even when no valid
  // glyph or layer is active. A pressed left button still comes first and blocks it.
  if (mode == M::GM_TextToolStarted) return TGlyphContextMenu::gcmTextTool;
  if (!aController.ValidGlyph() || !aController.ValidLayer()) return TGlyphContextMenu::gcmNone;
  if (mode == M::GM_UserDefinedContour || mode == M::GM_FreeDrawStart || mode == M::GM_FreeDrawStarted ||
      mode == M::GM_FreeDrawRestart)
    return TGlyphContextMenu::gcmNone;
  return aController.InColorEditMode() ? TGlyphContextMenu::gcmColor : TGlyphContextMenu::gcmElements;
}

bool FillGlyphContextMenu(QMenu& aMenu, TControllerGlyph& aController, IGlyphWindowMenuHost& aHost,
                          const TCoordinatePoint& aPopupUnits) {
  // Clearing comes before the kind is known, so a false answer also leaves no stale entries from
  // the last popup.
  ClearGlyphMenu(aMenu);
  const TGlyphContextMenu kind = GlyphContextMenuKind(aController);
  switch (kind) {
    case TGlyphContextMenu::gcmNone: return false;
    case TGlyphContextMenu::gcmTextTool: FillGlyphTextToolMenu(aMenu, aController, aHost); return true;
    default: break;
  }
  // The menu kind was fixed above, so this mode change cannot alter which menu opens, but the fill
  // functions below read the controller's state after it.
  if (!aController.InNormalMode()) aController.SetGlyphMode(TGlyphMode::GM_None);
  // Stored now because a command runs later, when the pointer has already moved onto the menu.
  // "Add Anchor" relies on this position.
  aController.SetPopupPositionInUnits(aPopupUnits);
  if (kind == TGlyphContextMenu::gcmColor)
    FillGlyphColorMenu(aMenu, aController, aHost);
  else
    FillGlyphElementsMenu(aMenu, aController, aHost);
  return true;
}

// Adds the entries of both element and point mode and hides those of the other mode, so object
// names are the same in either. Enabling is fixed at fill time, apart from the tag and auto-attach
// submenus, which refresh when they open. The commands hold g and aHost by reference, so both must
// outlive the entries.
void FillGlyphElementsMenu(QMenu& aMenu, TControllerGlyph& g, IGlyphWindowMenuHost& aHost) {
  const TGlyphElementsMenuFacts f = GlyphElementsMenuFacts(g);
  const bool e0 = f.k > 0, p0 = f.m > 0, p1 = f.m > 1;
  const bool pt = f.P && f.M;
  // Aligning needs two items and distributing three, counted in elements or in points depending on
  // the mode. Two selected elements enable the align entries only; three enable both groups.
  const bool align = f.E ? f.k > 1 : (f.P && p1);
  const bool distribute = f.E ? f.k > 2 : (f.P && f.m > 2);
  const bool joinable = f.m == 2 || f.m == 4;
  const bool splittable = f.m == 2 && f.pointsOnOneContour;
  // Asked of the controller directly, so unlike f.k it is not forced to zero by the mode or layer
  // tests in GlyphElementsMenuFacts. The two must not be swapped freely.
  const int n = g.NumberOfSelectedElements();

  GlyphMenuEntry(aMenu, "miNewContour", "Ne&w Contour...", f.M, [&g] { g.NewUserDefinedContour(); });
  GlyphMenuEntry(aMenu, "miColorizeGlyph", "Colori&ze", !f.hasColor, [&g] { GlyphColorizeCommand(g); });
  GlyphMenuDeleteEntry(aMenu, g);
  aMenu.addSeparator();

  GlyphMenuEntry(aMenu, "miChangeDirection", "Chang&e Direction", e0, [&g] { g.ChangeSelectedContoursDirection(); })
      ->setVisible(f.E);
  GlyphMenuEntry(aMenu, "miOptimize", "Opti&mize", f.M, [&g] { g.OptimizeContours(); })->setVisible(false);
  GlyphMenuEntry(aMenu, "miSplitSelfIntersecting", "&Split Self Intersecting", f.M, [&g] { g.SplitSelfIntersectingContours(); })
      ->setVisible(f.E);
  QMenu* join = GlyphSubmenu(aMenu, "miJoinContoursElements", "&Join Contours");
  join->menuAction()->setVisible(f.E);
  GlyphMenuEntry(*join, "miUnion", "&Union", f.M, [&g] { g.ContoursOperation(TMSIOperation::opUnion); },
               "Get union of contours");
  GlyphMenuEntry(*join, "miIntersection", "&Intersection", f.M,
               [&g] { g.ContoursOperation(TMSIOperation::opIntersection); }, "Get intersection of contours");
  GlyphMenuEntry(*join, "miExclusion", "&Exclusion", f.M, [&g] { g.ContoursOperation(TMSIOperation::opExclusion); },
               "Get exclusion of contours");
  QMenu* order = GlyphSubmenu(aMenu, "miOrder", "&Order");
  order->menuAction()->setVisible(f.E);
  GlyphMenuOrderEntries(*order, g, f.front, f.front, f.back, f.back);
  QMenu* alignMenu = GlyphSubmenu(aMenu, "miAlignDistribute", "Align or Distri&bute");
  struct TAlignEntry {
    const char* fName;
    const char* fCaption;
    const char* fHint;
    TAlignAction fAction;
  };
  static const TAlignEntry kAlign[] = {
      {"miAlignLeft", "Align &Left", "Align left", TAlignAction::aaAlignLeft},
      {"miAlignCenter", "Align &Center", "Align center", TAlignAction::aaAlignCenter},
      {"miAlignRight", "Align &Right", "Align right", TAlignAction::aaAlignRight},
      {"miAlignTop", "Align &Top", "Align top", TAlignAction::aaAlignTop},
      {"miAlignMiddle", "Align &Middle", "Align middle", TAlignAction::aaAlignMiddle},
      {"miAlignBottom", "Align &Bottom", "Align bottom", TAlignAction::aaAlignBottom},
  };
  // The action is captured by value, so each command keeps its own and does not depend on the loop
  // variable.
  for (const TAlignEntry& entry : kAlign)
    GlyphMenuEntry(*alignMenu, entry.fName, entry.fCaption, align,
                 [&g, action = entry.fAction] { g.ActionAlign(action); }, entry.fHint);
  alignMenu->addSeparator();
  GlyphMenuEntry(*alignMenu, "miDistributeHorizontally", "Distribute &Horizontally", distribute,
               [&g] { g.ActionDistribute(TDistributeAction::daHorizontally); }, "Distribute horizontally");
  GlyphMenuEntry(*alignMenu, "miDistributeVertically", "Distribute &Vertically", distribute,
               [&g] { g.ActionDistribute(TDistributeAction::daVertically); }, "Distribute vertically");
  QMenu* convert = GlyphSubmenu(aMenu, "miConvert", "Con&vert");
  GlyphMenuEntry(*convert, "miConvertQuadratic", "Convert to &Quadratic (TrueType based Outlines)", f.M,
               [&g] { g.ConvertGlyphOutlines(TBezierCurve::bcQuadraticTTF); });
  GlyphMenuEntry(*convert, "miConvertCubic", "Convert to &Cubic (CFF based Outlines)", f.M,
               [&g] { g.ConvertGlyphOutlines(TBezierCurve::bcCubicCFF); });
  GlyphMenuEntry(aMenu, "miToggleOpenContours", "Toggle Open Contour(s)", true, [&g] { g.ToggleOpenContours(); });
  aMenu.addSeparator();

  GlyphMenuEntry(aMenu, "miCut", "Cu&t", g.AllowCutToClipboard(), [&g] { g.CutSelection(); });
  GlyphMenuEntry(aMenu, "miCopy", "&Copy", g.AllowCopyToClipboard(), [&g] { g.CopySelection(); });
  // Enabled when the clipboard offers either an outline or an image. The command goes to the host
  // rather than to the controller, unlike Cut and Copy.
  GlyphMenuEntry(aMenu, "miPaste", "&Paste", g.AllowPasteOutlineFromClipboard() || g.AllowPasteImageFromClipboard(),
               [&aHost] { aHost.PasteIntoActiveWindow(); });
  GlyphMenuEntry(aMenu, "miUndo", "&Undo", true, [&g] { g.PerformUndo(1); })->setVisible(false);
  GlyphMenuEntry(aMenu, "miRedo", "&Redo", true, [&g] { g.PerformRedo(1); })->setVisible(false);
  GlyphMenuEntry(aMenu, "miRepeat", "Repea&t", true, [&g] { g.PerformRepeat(); })->setVisible(false);
  aMenu.addSeparator();

  GlyphMenuEntry(aMenu, "miUsedBy", "Used B&y...", true, [&g] { g.ShowUsedBy(); });
  GlyphMenuEntry(aMenu, "acAddAnchor", "Add A&nchor...", g.CanAddAnchor(), [&g] { g.AddAnchorAtPopupPosition(); },
               "Add an anchor at the current position");
  QMenu* tags = GlyphSubmenu(aMenu, "miTag", "T&ag");
  // Each opening refills the submenu, so a tag changed since the last fill shows correctly. The
  // submenu is also the connection's context, which ends the connection when ClearGlyphMenu
  // deletes it.
  QObject::connect(tags, &QMenu::aboutToShow, tags, [tags, &g, &aHost] { FillGlyphTagMenu(*tags, g, aHost); });
  // Filled once here as well, so the entries exist before the submenu is first opened.
  FillGlyphTagMenu(*tags, g, aHost);
  GlyphMenuEntry(aMenu, "miAddBoundingGuidelines", "Add Bounding &Guidelines", n > 0 || p0, [&g, &aHost] {
    g.AddBoundingGuidelines();
    aHost.RefreshWindow();
  });
  GlyphMenuEntry(aMenu, "miImportImage", "&Import Image...", f.M, [&g] { g.ImportImage(); });
  aMenu.addSeparator();

  struct TPointEntry {
    const char* fName;
    const char* fCaption;
    bool fEnabled;
    TGlyphMenuCommand fCommand;
  };
  // Built anew on every call because the enabling depends on the current selection. On a master
  // layer, two selected points on one contour enable every entry; with three, Join and Split are
  // disabled, and with none only those using pt remain enabled.
  const TPointEntry points[] = {
      {"miAddPoints", "&Add Points", p0, [&g] { g.AddSelectedPoints(); }},
      {"miOnCurve", "&On Curve", p0, [&g] { g.ChangeSelectedPointsCurveKind(true); }},
      {"miOffCurve", "O&ff Curve", p0, [&g] { g.ChangeSelectedPointsCurveKind(false); }},
      {"miExtendCorner", "&Extend Corner", pt, [&g] { g.ExtendCorner(); }},
      {"miAddOverlap", "Add Overlap", p1, [&g] { g.AddOverlap(); }},
      {"miSmoothCurves", "&Smooth Curves", pt, [&g] { g.SelectedPointsForceG1(); }},
      {"miSmoothAndAlign", "Smooth and Align Cur&ves", pt, [&g] { g.SelectedPointsForceAlign(); }},
      {"miRoundXY", "Round &XY Coordinates", pt, [&g] { g.SelectedPointsRound(); }},
      {"miJoinContoursPoints", "&Join Contours", joinable, [&g] { g.JoinPoints(); }},
      {"miSplitContour", "Sp&lit Contour", splittable, [&g] { g.SplitPoints(); }},
      {"miFirstPoint", "First Point", p0, [&g] { g.SetFirstPoint(); }},
  };
  // Passing entry.fCommand copies the command, so it stays valid after the local array is gone.
  for (const TPointEntry& entry : points)
    GlyphMenuEntry(aMenu, entry.fName, entry.fCaption, entry.fEnabled, entry.fCommand)->setVisible(f.P);
  aMenu.addSeparator();

  GlyphMenuEntry(aMenu, "miAddComponent", "&Add Component...", f.M, [&g] { g.AddCompositeGlyphMember(); });
  GlyphMenuEntry(aMenu, "miReplaceComponent", "R&eplace Component...", f.e1, [&g] { g.ShowReplaceCompositeGlyphMember(); });
  GlyphMenuEntry(aMenu, "acDecomposeComponents", "Decompose Components", f.M, [&g] { g.DecomposeComponents(); });
  GlyphMenuEntry(aMenu, "acTurnIntoComponent", "Turn into Component...", e0, [&g, &aHost] {
    // "Component" is the text the input box is started with; Cancel leaves the glyph untouched.
    std::string name = "Component";
    if (aHost.AskText("Enter new glyph name", "Glyph name", name)) g.TurnIntoComponent(name);
  });
  QMenu* attach = GlyphSubmenu(aMenu, "miAutoAttach", "A&uto Attach");
  QAction* attachOn = GlyphMenuEntry(*attach, "miAutoAttachEnable", "&Enable", true, [&g] { g.CompositesAutoAttach(true); });
  QAction* attachOff = GlyphMenuEntry(*attach, "miAutoAttachDisable", "&Disable", true, [&g] { g.CompositesAutoAttach(false); });
  attachOn->setCheckable(true);
  attachOff->setCheckable(true);
  // Sets the two entries as an opposite pair, with "Disable" checked when there is no glyph. It
  // runs again at each opening, because clicking a checkable entry flips only that entry's own
  // mark.
  auto checkAttach = [attachOn, attachOff, &g] {
    const bool on = g.GlyphContainer() && g.GlyphContainer()->GetAutoAttach();
    attachOn->setChecked(on);
    attachOff->setChecked(!on);
  };
  checkAttach();
  QObject::connect(attach, &QMenu::aboutToShow, attach, checkAttach);
  GlyphMenuEntry(aMenu, "miAddComponentsToText", "&Add Components to Text", true, [&g] { g.AddComponentsToText(); });
  GlyphMenuEntry(aMenu, "miJumpToComponent", "&Jump to Component", n == 1, [&g] { g.JumpToGlyph(g.SelectedComponentGlyph()); });
  GlyphMenuEntry(aMenu, "miOpenInNewWindow", "Open in New &Window", n == 1, [&g, &aHost] {
    const int32_t glyph = g.SelectedComponentGlyph();
    // A negative index means there is no component to open, so the command does nothing.
    if (glyph >= 0) aHost.EditGlyph(glyph);
  });
  aMenu.addSeparator();
  QAction* properties = GlyphMenuEntry(aMenu, "miGlyphProperties", "Glyp&h Properties", true,
                                     [&aHost] { aHost.ToggleGlyphProperties(); });
  properties->setCheckable(true);
  // setChecked does not emit triggered, so setting the mark here does not run the toggle command.
  properties->setChecked(aHost.GlyphPropertiesVisible());
}

void FillGlyphColorMenu(QMenu& aMenu, TControllerGlyph& g, IGlyphWindowMenuHost& aHost) {
  const TGlyphWindowSelection s = g.SelectionState();
  const bool hasColor = s.fColorLayerCount > 0;
  // Reordering is offered for exactly one selected colour layer. Several selected layers leave
  // both flags false, unlike a group in the element menu.
  bool toFront = false, toBack = false;
  if (s.fSelectedColorLayers == 1 && s.fSelectedColorLayerIndex >= 0) {
    // The front of the colour layers is the end of their list.
    toFront = s.fSelectedColorLayerIndex < s.fColorLayerCount - 1;
    toBack = s.fSelectedColorLayerIndex > 0;
  }
  GlyphMenuEntry(aMenu, "miColorAdd", "&Add...", g.ValidGlyph(), [&g] { g.AddColorGlyphMembers(); });
  QMenu* colour = GlyphSubmenu(aMenu, "miColor", "&Color");
  GlyphMenuEntry(*colour, "miColorize", "&Colorize", !hasColor, [&g] { GlyphColorizeCommand(g); });
  // The counterpart of GlyphColorizeCommand: the mode returns to elements only after Decolorize
  // has finished without an exception.
  GlyphMenuEntry(*colour, "miDecolorize", "&Decolorize", hasColor, [&g] {
    g.SyncNeeded();
    g.Decolorize();
    g.SetSelectionMode(TElementSelectionMode::smElement);
  });
  GlyphMenuEntry(*colour, "miColrToSvg", "Convert COLR to SVG", hasColor, [&g] {
    g.SyncNeeded();
    g.ColrToSvg();
  });
  QMenu* svg = GlyphSubmenu(*colour, "miSvg", "SVG");
  GlyphMenuEntry(*svg, "miEditSvg", "Edit SVG...", true, [&g, &aHost] {
    // The editor works on a copy, so Cancel leaves the glyph's SVG as it is. The window is
    // refreshed only after the new text is set.
    std::string text = g.ColorSVGText();
    if (!aHost.EditText("Edit SVG", "SVG Files (*.svg)|*.svg|All Files (*.*)|*.*", text)) return;
    g.SetColorSVGText(text);
    aHost.RefreshWindow();
  });
  GlyphMenuEntry(*svg, "miLoadSvg", "Load SVG from File...", true, [&g] {
    const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
    std::string file;
    // The hook is tested first since calling an empty std::function throws; without a hook, or on
    // a cancelled dialog, nothing is loaded.
    if (hooks.fChooseOpenFile &&
        hooks.fChooseOpenFile("Load SVG from File", "SVG Files (*.svg)|*.svg|All Files (*.*)|*.*", 1, {}, file))
      g.ColorSVGLoadFromFile(file);
  });
  GlyphMenuEntry(*svg, "miSaveSvg", "Save SVG to File...", true, [&g] {
    const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
    // Suggests a file named after the glyph, so a glyph called "A" gives "A.svg". Without a glyph
    // the suggestion is empty.
    std::string file = g.GlyphContainer() ? g.GlyphContainer()->Name() + ".svg" : std::string();
    if (hooks.fChooseSaveFile &&
        hooks.fChooseSaveFile("Save SVG to File", "SVG Files (*.svg)|*.svg|All Files (*.*)|*.*", "svg", file))
      g.ColorSVGSaveToFile(file);
  });
  aMenu.addSeparator();
  GlyphMenuDeleteEntry(aMenu, g);
  aMenu.addSeparator();
  QMenu* order = GlyphSubmenu(aMenu, "miColorOrder", "&Order");
  GlyphMenuOrderEntries(*order, g, toFront, toFront, toBack, toBack);
}

void FillGlyphTextToolMenu(QMenu& aMenu, TControllerGlyph& g, IGlyphWindowMenuHost& aHost) {
  QAction* placeholder =
      GlyphMenuEntry(aMenu, "acTextToolAddPlaceholder", "Add &Placeholder", true, [&g] { g.TextToolAddPlaceholder(); });
  placeholder->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  GlyphMenuEntry(aMenu, "acTextToolAddGlyphs", "Add &Glyphs", true, [&aHost] { aHost.TextToolAddGlyphs(); });
}

// aTag is -1 for "(None)" and 0 to 4 for the five tag entries.
void GlyphTagCommand(TControllerGlyph& aController, int32_t aTag) { aController.GlyphTagIndex(aTag); }

// Serves both the first fill and every later opening of the same submenu, so it has to clear its
// old entries before adding new ones.
void FillGlyphTagMenu(QMenu& aMenu, TControllerGlyph& g, IGlyphWindowMenuHost& aHost) {
  ClearGlyphMenu(aMenu);
  TFontContainer* font = g.GlyphContainer() ? g.GlyphContainer()->FontContainer() : nullptr;
  const TTagSettings* tags = font ? &font->Tags() : nullptr;
  int checkedIndex = -1;
  // Only an index tag on a master layer selects one of the five entries. For other tag types
  // checkedIndex stays -1, which matches none of them.
  if (TBaseGlyphLayer* layer = g.ActiveLayer(); layer && g.ActiveLayerIsMaster()) {
    const TTagObject& tag = layer->TagObject();
    if (tag.GetTagType() == TTagType::ttIndex) checkedIndex = tag.GetTagIndex();
  }
  QAction* none = GlyphMenuEntry(aMenu, "miTagNone", "(None)", true, [&g] { GlyphTagCommand(g, -1); });
  none->setCheckable(true);
  aMenu.addSeparator();
  for (int i = 0; i < 5; ++i) {
    const std::string name = "miTag" + std::to_string(i);
    QAction* entry = GlyphMenuEntry(aMenu, name.c_str(), "Tag", true, [&g, i] { GlyphTagCommand(g, i); });
    // Indices start at 0 but the shortcuts at 1, so index 0 gets Ctrl+1 and index 4 gets Ctrl+5.
    entry->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
    entry->setCheckable(true);
    // Without a font, or when the font has no tag at this index, the entry keeps the plain caption
    // "Tag" and stays unchecked.
    if (tags && tags->ValidIndex(i)) entry->setText(GlyphTagCaption(tags->Items(i).TagDescription()));
    entry->setChecked(tags && tags->ValidIndex(i) && checkedIndex == i);
  }
  aMenu.addSeparator();
  GlyphMenuEntry(aMenu, "miTagCustom", "Custom...", true, [&g, &aHost] {
    // This is only the colour the dialog starts with; the tag is set when ChooseColor answers
    // true.
    TAlphaColor colour = 0xFF000080;  // dark blue
    if (aHost.ChooseColor(colour)) g.GlyphTagCustom(colour);
  }, "Set a custom color");
}

}  // namespace vf
