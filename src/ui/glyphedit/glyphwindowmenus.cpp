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

using TMenuCommand = std::function<void()>;

QAction* AddMenuEntry(QMenu& aMenu, const char* aName, const char* aCaption, bool aEnabled, TMenuCommand aCommand,
                      const char* aHint = nullptr) {
  QAction* action = aMenu.addAction(QString::fromUtf8(aCaption));
  action->setObjectName(QString::fromLatin1(aName));
  action->setEnabled(aEnabled);
  if (aHint) action->setStatusTip(QString::fromUtf8(aHint));
  // A failing command reports its error and leaves the window usable.
  if (aCommand)
    QObject::connect(action, &QAction::triggered, action, [command = std::move(aCommand)] {
      try {
        command();
      } catch (const std::exception& e) {
        const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
        if (hooks.fShowError) hooks.fShowError(e.what());
      }
    });
  return action;
}

QMenu* AddSubmenu(QMenu& aMenu, const char* aName, const char* aCaption) {
  QMenu* sub = aMenu.addMenu(QString::fromUtf8(aCaption));
  sub->setObjectName(QString::fromLatin1(aName));
  sub->menuAction()->setObjectName(QString::fromLatin1(aName));
  return sub;
}

// The facts the element menu's enabling is made of.
struct TElementsMenuFacts {
  bool E = false, P = false, M = false;
  int k = 0, c = 0, i = -1, m = 0;
  bool e1 = false;
  bool front = false, back = false;
  bool pointsOnOneContour = false;
  bool hasColor = false;
};

TElementsMenuFacts ElementsMenuFacts(const TControllerGlyph& aController) {
  TElementsMenuFacts f;
  const TElementSelectionMode mode = aController.SelectionMode();
  f.E = mode == TElementSelectionMode::smElement;
  f.P = mode == TElementSelectionMode::smPoint;
  f.M = aController.ValidLayer() && aController.ActiveLayerIsMaster();
  f.hasColor = aController.CurrentGlyphIsColor();
  if (!f.M) return f;
  const TGlyphWindowSelection s = aController.SelectionState();
  f.c = s.fElementCount;
  if (f.E) {
    f.k = s.fSelectedElements;
    f.i = s.fSelectedElementIndex;
    f.e1 = aController.GetSelectedGlyphMember() != nullptr;
    if (f.k == 1) {
      f.front = f.i > 0;
      f.back = f.i < f.c - 1;
    } else if (f.k > 1 && f.k < f.c) {
      f.front = f.back = true;
    }
  }
  if (f.P) {
    f.m = s.fSelectedPoints;
    f.pointsOnOneContour = s.fPointsOnOneContour;
  }
  return f;
}

void AddOrderEntries(QMenu& aMenu, TControllerGlyph& g, bool aFront, bool aForward, bool aBack, bool aBackward) {
  AddMenuEntry(aMenu, "miOrderBringToFront", "Bring to Fron&t", aFront, [&g] { g.ObjectBringtoFront(); });
  AddMenuEntry(aMenu, "miOrderSendToBack", "Send to Bac&k", aBack, [&g] { g.ObjectSendtoBack(); });
  AddMenuEntry(aMenu, "miOrderBringForward", "Bring &Forward", aForward, [&g] { g.ObjectBringForward(); });
  AddMenuEntry(aMenu, "miOrderSendBackward", "Send &Backward", aBackward, [&g] { g.ObjectSendBackward(); });
}

void ColorizeCommand(TControllerGlyph& g) {
  g.SyncNeeded();
  g.Colorize();
  g.SetSelectionMode(TElementSelectionMode::smColorCOLR);
}

QAction* AddDeleteEntry(QMenu& aMenu, TControllerGlyph& g) {
  return AddMenuEntry(aMenu, "acDelete", "&Delete", g.CanDelete(), [&g] { g.DeleteSelection(); });
}

// Empties a menu that is filled again: its entries and its submenus go.
void ClearGlyphMenu(QMenu& aMenu) {
  aMenu.clear();
  qDeleteAll(aMenu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
}

QString TagCaption(const std::string& aName) {
  QString caption = QString::fromStdString(aName);
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}

}  // namespace

TGlyphContextMenu GlyphContextMenuKind(const TControllerGlyph& aController) {
  using M = TGlyphMode;
  if (aController.LeftMouseButtonDown()) return TGlyphContextMenu::gcmNone;
  const M mode = aController.GlyphMode();
  if (mode == M::GM_TextToolStarted) return TGlyphContextMenu::gcmTextTool;
  if (!aController.ValidGlyph() || !aController.ValidLayer()) return TGlyphContextMenu::gcmNone;
  if (mode == M::GM_UserDefinedContour || mode == M::GM_FreeDrawStart || mode == M::GM_FreeDrawStarted ||
      mode == M::GM_FreeDrawRestart)
    return TGlyphContextMenu::gcmNone;
  return aController.InColorEditMode() ? TGlyphContextMenu::gcmColor : TGlyphContextMenu::gcmElements;
}

bool FillGlyphContextMenu(QMenu& aMenu, TControllerGlyph& aController, IGlyphWindowMenuHost& aHost,
                          const TCoordinatePoint& aPopupUnits) {
  ClearGlyphMenu(aMenu);
  const TGlyphContextMenu kind = GlyphContextMenuKind(aController);
  switch (kind) {
    case TGlyphContextMenu::gcmNone: return false;
    case TGlyphContextMenu::gcmTextTool: FillGlyphTextToolMenu(aMenu, aController, aHost); return true;
    default: break;
  }
  if (!aController.InNormalMode()) aController.SetGlyphMode(TGlyphMode::GM_None);
  aController.SetPopupPositionInUnits(aPopupUnits);
  if (kind == TGlyphContextMenu::gcmColor)
    FillGlyphColorMenu(aMenu, aController, aHost);
  else
    FillGlyphElementsMenu(aMenu, aController, aHost);
  return true;
}

void FillGlyphElementsMenu(QMenu& aMenu, TControllerGlyph& g, IGlyphWindowMenuHost& aHost) {
  const TElementsMenuFacts f = ElementsMenuFacts(g);
  const bool e0 = f.k > 0, p0 = f.m > 0, p1 = f.m > 1;
  const bool pt = f.P && f.M;
  const bool align = f.E ? f.k > 1 : (f.P && p1);
  const bool distribute = f.E ? f.k > 2 : (f.P && f.m > 2);
  const bool joinable = f.m == 2 || f.m == 4;
  const bool splittable = f.m == 2 && f.pointsOnOneContour;
  const int n = g.NumberOfSelectedElements();

  AddMenuEntry(aMenu, "miNewContour", "Ne&w Contour...", f.M, [&g] { g.NewUserDefinedContour(); });
  AddMenuEntry(aMenu, "miColorizeGlyph", "Colori&ze", !f.hasColor, [&g] { ColorizeCommand(g); });
  AddDeleteEntry(aMenu, g);
  aMenu.addSeparator();

  AddMenuEntry(aMenu, "miChangeDirection", "Chang&e Direction", e0, [&g] { g.ChangeSelectedContoursDirection(); })
      ->setVisible(f.E);
  AddMenuEntry(aMenu, "miOptimize", "Opti&mize", f.M, [&g] { g.OptimizeContours(); })->setVisible(false);
  AddMenuEntry(aMenu, "miSplitSelfIntersecting", "&Split Self Intersecting", f.M, [&g] { g.SplitSelfIntersectingContours(); })
      ->setVisible(f.E);
  QMenu* join = AddSubmenu(aMenu, "miJoinContoursElements", "&Join Contours");
  join->menuAction()->setVisible(f.E);
  AddMenuEntry(*join, "miUnion", "&Union", f.M, [&g] { g.ContoursOperation(TMSIOperation::opUnion); },
               "Get union of contours");
  AddMenuEntry(*join, "miIntersection", "&Intersection", f.M,
               [&g] { g.ContoursOperation(TMSIOperation::opIntersection); }, "Get intersection of contours");
  AddMenuEntry(*join, "miExclusion", "&Exclusion", f.M, [&g] { g.ContoursOperation(TMSIOperation::opExclusion); },
               "Get exclusion of contours");
  QMenu* order = AddSubmenu(aMenu, "miOrder", "&Order");
  order->menuAction()->setVisible(f.E);
  AddOrderEntries(*order, g, f.front, f.front, f.back, f.back);
  QMenu* alignMenu = AddSubmenu(aMenu, "miAlignDistribute", "Align or Distri&bute");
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
  for (const TAlignEntry& entry : kAlign)
    AddMenuEntry(*alignMenu, entry.fName, entry.fCaption, align,
                 [&g, action = entry.fAction] { g.ActionAlign(action); }, entry.fHint);
  alignMenu->addSeparator();
  AddMenuEntry(*alignMenu, "miDistributeHorizontally", "Distribute &Horizontally", distribute,
               [&g] { g.ActionDistribute(TDistributeAction::daHorizontally); }, "Distribute horizontally");
  AddMenuEntry(*alignMenu, "miDistributeVertically", "Distribute &Vertically", distribute,
               [&g] { g.ActionDistribute(TDistributeAction::daVertically); }, "Distribute vertically");
  QMenu* convert = AddSubmenu(aMenu, "miConvert", "Con&vert");
  AddMenuEntry(*convert, "miConvertQuadratic", "Convert to &Quadratic (TrueType based Outlines)", f.M,
               [&g] { g.ConvertGlyphOutlines(TBezierCurve::bcQuadraticTTF); });
  AddMenuEntry(*convert, "miConvertCubic", "Convert to &Cubic (CFF based Outlines)", f.M,
               [&g] { g.ConvertGlyphOutlines(TBezierCurve::bcCubicCFF); });
  AddMenuEntry(aMenu, "miToggleOpenContours", "Toggle Open Contour(s)", true, [&g] { g.ToggleOpenContours(); });
  aMenu.addSeparator();

  AddMenuEntry(aMenu, "miCut", "Cu&t", g.AllowCutToClipboard(), [&g] { g.CutSelection(); });
  AddMenuEntry(aMenu, "miCopy", "&Copy", g.AllowCopyToClipboard(), [&g] { g.CopySelection(); });
  AddMenuEntry(aMenu, "miPaste", "&Paste", g.AllowPasteOutlineFromClipboard() || g.AllowPasteImageFromClipboard(),
               [&aHost] { aHost.PasteIntoActiveWindow(); });
  AddMenuEntry(aMenu, "miUndo", "&Undo", true, [&g] { g.PerformUndo(1); })->setVisible(false);
  AddMenuEntry(aMenu, "miRedo", "&Redo", true, [&g] { g.PerformRedo(1); })->setVisible(false);
  AddMenuEntry(aMenu, "miRepeat", "Repea&t", true, [&g] { g.PerformRepeat(); })->setVisible(false);
  aMenu.addSeparator();

  AddMenuEntry(aMenu, "miUsedBy", "Used B&y...", true, [&g] { g.ShowUsedBy(); });
  AddMenuEntry(aMenu, "acAddAnchor", "Add A&nchor...", g.CanAddAnchor(), [&g] { g.AddAnchorAtPopupPosition(); },
               "Add an anchor at the current position");
  QMenu* tags = AddSubmenu(aMenu, "miTag", "T&ag");
  QObject::connect(tags, &QMenu::aboutToShow, tags, [tags, &g, &aHost] { FillGlyphTagMenu(*tags, g, aHost); });
  FillGlyphTagMenu(*tags, g, aHost);
  AddMenuEntry(aMenu, "miAddBoundingGuidelines", "Add Bounding &Guidelines", n > 0 || p0, [&g, &aHost] {
    g.AddBoundingGuidelines();
    aHost.RefreshWindow();
  });
  AddMenuEntry(aMenu, "miImportImage", "&Import Image...", f.M, [&g] { g.ImportImage(); });
  aMenu.addSeparator();

  struct TPointEntry {
    const char* fName;
    const char* fCaption;
    bool fEnabled;
    TMenuCommand fCommand;
  };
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
  for (const TPointEntry& entry : points)
    AddMenuEntry(aMenu, entry.fName, entry.fCaption, entry.fEnabled, entry.fCommand)->setVisible(f.P);
  aMenu.addSeparator();

  AddMenuEntry(aMenu, "miAddComponent", "&Add Component...", f.M, [&g] { g.AddCompositeGlyphMember(); });
  AddMenuEntry(aMenu, "miReplaceComponent", "R&eplace Component...", f.e1, [&g] { g.ShowReplaceCompositeGlyphMember(); });
  AddMenuEntry(aMenu, "acDecomposeComponents", "Decompose Components", f.M, [&g] { g.DecomposeComponents(); });
  AddMenuEntry(aMenu, "acTurnIntoComponent", "Turn into Component...", e0, [&g, &aHost] {
    std::string name = "Component";
    if (aHost.AskText("Enter new glyph name", "Glyph name", name)) g.TurnIntoComponent(name);
  });
  QMenu* attach = AddSubmenu(aMenu, "miAutoAttach", "A&uto Attach");
  QAction* attachOn = AddMenuEntry(*attach, "miAutoAttachEnable", "&Enable", true, [&g] { g.CompositesAutoAttach(true); });
  QAction* attachOff = AddMenuEntry(*attach, "miAutoAttachDisable", "&Disable", true, [&g] { g.CompositesAutoAttach(false); });
  attachOn->setCheckable(true);
  attachOff->setCheckable(true);
  auto checkAttach = [attachOn, attachOff, &g] {
    const bool on = g.GlyphContainer() && g.GlyphContainer()->GetAutoAttach();
    attachOn->setChecked(on);
    attachOff->setChecked(!on);
  };
  checkAttach();
  QObject::connect(attach, &QMenu::aboutToShow, attach, checkAttach);
  AddMenuEntry(aMenu, "miAddComponentsToText", "&Add Components to Text", true, [&g] { g.AddComponentsToText(); });
  AddMenuEntry(aMenu, "miJumpToComponent", "&Jump to Component", n == 1, [&g] { g.JumpToGlyph(g.SelectedComponentGlyph()); });
  AddMenuEntry(aMenu, "miOpenInNewWindow", "Open in New &Window", n == 1, [&g, &aHost] {
    const int32_t glyph = g.SelectedComponentGlyph();
    if (glyph >= 0) aHost.EditGlyph(glyph);
  });
  aMenu.addSeparator();
  QAction* properties = AddMenuEntry(aMenu, "miGlyphProperties", "Glyp&h Properties", true,
                                     [&aHost] { aHost.ToggleGlyphProperties(); });
  properties->setCheckable(true);
  properties->setChecked(aHost.GlyphPropertiesVisible());
}

void FillGlyphColorMenu(QMenu& aMenu, TControllerGlyph& g, IGlyphWindowMenuHost& aHost) {
  const TGlyphWindowSelection s = g.SelectionState();
  const bool hasColor = s.fColorLayerCount > 0;
  bool toFront = false, toBack = false;
  if (s.fSelectedColorLayers == 1 && s.fSelectedColorLayerIndex >= 0) {
    // The front of the colour layers is the end of their list.
    toFront = s.fSelectedColorLayerIndex < s.fColorLayerCount - 1;
    toBack = s.fSelectedColorLayerIndex > 0;
  }
  AddMenuEntry(aMenu, "miColorAdd", "&Add...", g.ValidGlyph(), [&g] { g.AddColorGlyphMembers(); });
  QMenu* colour = AddSubmenu(aMenu, "miColor", "&Color");
  AddMenuEntry(*colour, "miColorize", "&Colorize", !hasColor, [&g] { ColorizeCommand(g); });
  AddMenuEntry(*colour, "miDecolorize", "&Decolorize", hasColor, [&g] {
    g.SyncNeeded();
    g.Decolorize();
    g.SetSelectionMode(TElementSelectionMode::smElement);
  });
  AddMenuEntry(*colour, "miColrToSvg", "Convert COLR to SVG", hasColor, [&g] {
    g.SyncNeeded();
    g.ColrToSvg();
  });
  QMenu* svg = AddSubmenu(*colour, "miSvg", "SVG");
  AddMenuEntry(*svg, "miEditSvg", "Edit SVG...", true, [&g, &aHost] {
    std::string text = g.ColorSVGText();
    if (!aHost.EditText("Edit SVG", "SVG Files (*.svg)|*.svg|All Files (*.*)|*.*", text)) return;
    g.SetColorSVGText(text);
    aHost.RefreshWindow();
  });
  AddMenuEntry(*svg, "miLoadSvg", "Load SVG from File...", true, [&g] {
    const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
    std::string file;
    if (hooks.fChooseOpenFile &&
        hooks.fChooseOpenFile("Load SVG from File", "SVG Files (*.svg)|*.svg|All Files (*.*)|*.*", 1, {}, file))
      g.ColorSVGLoadFromFile(file);
  });
  AddMenuEntry(*svg, "miSaveSvg", "Save SVG to File...", true, [&g] {
    const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
    std::string file = g.GlyphContainer() ? g.GlyphContainer()->Name() + ".svg" : std::string();
    if (hooks.fChooseSaveFile &&
        hooks.fChooseSaveFile("Save SVG to File", "SVG Files (*.svg)|*.svg|All Files (*.*)|*.*", "svg", file))
      g.ColorSVGSaveToFile(file);
  });
  aMenu.addSeparator();
  AddDeleteEntry(aMenu, g);
  aMenu.addSeparator();
  QMenu* order = AddSubmenu(aMenu, "miColorOrder", "&Order");
  AddOrderEntries(*order, g, toFront, toFront, toBack, toBack);
}

void FillGlyphTextToolMenu(QMenu& aMenu, TControllerGlyph& g, IGlyphWindowMenuHost& aHost) {
  QAction* placeholder =
      AddMenuEntry(aMenu, "acTextToolAddPlaceholder", "Add &Placeholder", true, [&g] { g.TextToolAddPlaceholder(); });
  placeholder->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  AddMenuEntry(aMenu, "acTextToolAddGlyphs", "Add &Glyphs", true, [&aHost] { aHost.TextToolAddGlyphs(); });
}

void GlyphTagCommand(TControllerGlyph& aController, int32_t aTag) { aController.GlyphTagIndex(aTag); }

void FillGlyphTagMenu(QMenu& aMenu, TControllerGlyph& g, IGlyphWindowMenuHost& aHost) {
  ClearGlyphMenu(aMenu);
  TFontContainer* font = g.GlyphContainer() ? g.GlyphContainer()->FontContainer() : nullptr;
  const TTagSettings* tags = font ? &font->Tags() : nullptr;
  int checkedIndex = -1;
  if (TBaseGlyphLayer* layer = g.ActiveLayer(); layer && g.ActiveLayerIsMaster()) {
    const TTagObject& tag = layer->TagObject();
    if (tag.GetTagType() == TTagType::ttIndex) checkedIndex = tag.GetTagIndex();
  }
  QAction* none = AddMenuEntry(aMenu, "miTagNone", "(None)", true, [&g] { GlyphTagCommand(g, -1); });
  none->setCheckable(true);
  aMenu.addSeparator();
  for (int i = 0; i < 5; ++i) {
    const std::string name = "miTag" + std::to_string(i);
    QAction* entry = AddMenuEntry(aMenu, name.c_str(), "Tag", true, [&g, i] { GlyphTagCommand(g, i); });
    entry->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
    entry->setCheckable(true);
    if (tags && tags->ValidIndex(i)) entry->setText(TagCaption(tags->Items(i).TagDescription()));
    entry->setChecked(tags && tags->ValidIndex(i) && checkedIndex == i);
  }
  aMenu.addSeparator();
  AddMenuEntry(aMenu, "miTagCustom", "Custom...", true, [&g, &aHost] {
    TAlphaColor colour = 0xFF000080;  // dark blue
    if (aHost.ChooseColor(colour)) g.GlyphTagCustom(colour);
  }, "Set a custom color");
}

}  // namespace vf
