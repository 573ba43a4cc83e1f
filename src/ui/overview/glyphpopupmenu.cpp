/*
 * Builds a popup menu of glyph commands for a font frame and brings its state up to date each time
 * it is about to show. The constructor creates the entries once, giving each command an object
 * name and a click handler. UpdateItems then reaches single entries by that name, and the caption
 * and tag entries by walking their submenus and reading the data stored on each action. Most
 * commands go to the frame's selection helper, which is looked up at the moment of the click; the
 * rest call the frame or its callbacks directly.
 */
#include "ui/overview/glyphpopupmenu.h"

#include <QColorDialog>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "project/clipboardaccess.h"
#include "project/truetypefontmanager.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphlistview.h"

namespace vf {

namespace {

// Doubles each ampersand, because Qt takes a single one in a menu text as the mark of a mnemonic.
// A description "A&B" becomes "A&&B" and is shown as "A&B"; unescaped, it would lose the ampersand
// and underline the B.
QString GlyphMenuCaption(const std::string& aText) {
  QString caption = QString::fromStdString(aText);
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}

}  // namespace

// The frame is also the Qt parent, so it destroys the menu along with itself and the handlers can
// keep using fFrame.
TGlyphPopupMenu::TGlyphPopupMenu(TFrameFont& aFrame) : QMenu(&aFrame), fFrame(aFrame) {
  setObjectName(QStringLiteral("pmGlyph"));
  auto helper = [this]() { return fFrame.SelectionHelper(); };
  // Turns a call on the helper into a click handler without arguments. The helper is fetched on
  // each click rather than stored, and a null one makes the click do nothing. Both captures are by
  // value, since the handlers outlive this constructor.
  auto run = [helper](auto aCall) {
    return [helper, aCall] {
      if (TFontOverViewFrmSelectionHelper* h = helper()) aCall(*h);
    };
  };
  using H = TFontOverViewFrmSelectionHelper;
  Add(*this, "miGlyphEdit", QStringLiteral("&Edit"), [this] { fFrame.OpenSelectedGlyphs(); });
  addSeparator();

  Add(*this, "miGlyphCut", QStringLiteral("Cu&t"), run([](H& h) { h.Cut(); }));
  Add(*this, "miGlyphCopy", QStringLiteral("&Copy"), run([](H& h) { h.Copy(); }));
  Add(*this, "miGlyphPaste", QStringLiteral("&Paste"), run([](H& h) { h.Paste(); }));
  Add(*this, "miGlyphDelete", QStringLiteral("&Delete"), run([](H& h) { h.Delete(); }));
  Add(*this, "miCharacterDelete", QStringLiteral("&Remove Code-point(s)"), run([](H& h) { h.CharacterDelete(); }));
  addSeparator();

  QMenu* color = addMenu(QStringLiteral("C&olor"));
  color->menuAction()->setObjectName(QStringLiteral("miGlyphColor"));
  Add(*color, "miGlyphColorize", QStringLiteral("&Colorize to Selected Color"), run([](H& h) { h.Colorize(); }));
  Add(*color, "miGlyphColrToMono", QStringLiteral("Convert COLR to Monochrome"), run([](H& h) { h.ColrToMono(); }));
  Add(*color, "miGlyphColrToSvg", QStringLiteral("Convert COLR to SVG"), run([](H& h) { h.ColrToSvg(); }));
  Add(*color, "miGlyphDecolorize", QStringLiteral("&Decolorize"), run([](H& h) { h.Decolorize(); }));

  QMenu* complete = addMenu(QStringLiteral("Co&mplete Composites"));
  // The name goes on the submenu's action, not on the submenu, because Item looks for a QAction.
  // UpdateItems uses it to enable or disable the whole submenu at once.
  complete->menuAction()->setObjectName(QStringLiteral("miGlyphCompleteComposites"));
  // Qt menus show no tooltips of their actions unless this is switched on.
  complete->setToolTipsVisible(true);
  const struct {
    const char* fName;
    const char* fCaption;
    const char* fHint;
    TCompleteCompositesAction fAction;
  } composites[] = {
      {"miCompleteAuto", "&Auto",
       "Uses anchor based wherever possible, the remaining glyphs will be processed through complete composites.",
       TCompleteCompositesAction::ccAuto},
      {"miCompleteAnchorBased", "Anchor &Based", "Create and use anchors to make composite glyphs",
       TCompleteCompositesAction::ccAnchorBased},
      {"miCompleteAnchorBasedReposition", "Anchor Based &Reposition",
       "Forces new anchors to be used to make composite glyphs", TCompleteCompositesAction::ccAnchorBasedReposition},
      {"miCompleteCompositeData", "&Composite Data", "Generates composites based on definitions from CompositeData.xml",
       TCompleteCompositesAction::ccCompositeData},
  };
  for (const auto& c : composites) {
    // Copied out of the table because the handler runs long after this local array is gone.
    const TCompleteCompositesAction action = c.fAction;
    QAction* item = Add(*complete, c.fName, QString::fromUtf8(c.fCaption), run([action](H& h) { h.CompleteComposites(action); }));
    item->setToolTip(QString::fromUtf8(c.fHint));
    item->setStatusTip(item->toolTip());
  }

  QMenu* attach = addMenu(QStringLiteral("A&uto Attach"));
  attach->menuAction()->setObjectName(QStringLiteral("miGlyphAutoAttach"));
  Add(*attach, "miAutoAttachEnable", QStringLiteral("&Enable"), run([](H& h) { h.CompositesAutoAttach(true); }));
  Add(*attach, "miAutoAttachDisable", QStringLiteral("&Disable"), run([](H& h) { h.CompositesAutoAttach(false); }));
  Add(*this, "miGlyphUsedBy", QStringLiteral("Used B&y..."), [this] { fFrame.ShowUsedBy(); });
  addSeparator();

  fCaptionMenu = addMenu(QStringLiteral("Captio&ns"));
  fCaptionMenu->menuAction()->setObjectName(QStringLiteral("miGlyphCaption"));
  const struct {
    const char* fName;
    const char* fCaption;
    bool fAuto;
    TGlyphCaptionType fType;
  } captions[] = {
      {"miCaptionAuto", "&Automatic", true, TGlyphCaptionType::gctGlyphName},
      {"miCaptionGlyphName", "&Glyph Name", false, TGlyphCaptionType::gctGlyphName},
      {"miCaptionGlyphIndex", "Glyph &Index", false, TGlyphCaptionType::gctGlyphIndex},
      {"miCaptionCodePoint", "&Code-points", false, TGlyphCaptionType::gctCodePoint},
      {"miCaptionUnicodeName", "&Unicode Names", false, TGlyphCaptionType::gctUnicodeName},
  };
  for (const auto& c : captions) {
    const bool automatic = c.fAuto;
    const TGlyphCaptionType type = c.fType;
    QAction* item = Add(*fCaptionMenu, c.fName, QString::fromUtf8(c.fCaption), [this, automatic, type] {
      // Choosing the automatic entry leaves GlyphCaptionType as it was, so the last explicit
      // choice stays stored.
      AppSettings().GlyphCaptionAuto = automatic;
      if (!automatic) AppSettings().GlyphCaptionType = static_cast<int32_t>(type);
      if (fFrame.OnUpdateAllOverviewForms) fFrame.OnUpdateAllOverviewForms(fFrame);
    });
    item->setCheckable(true);
    // -1 marks the automatic entry. Its table row also carries gctGlyphName, so storing the type
    // would make it indistinguishable from the Glyph Name entry when UpdateItems sets the check
    // marks.
    item->setData(automatic ? -1 : static_cast<int>(type));
  }

  QMenu* exports = addMenu(QStringLiteral("Include in E&xports"));
  exports->menuAction()->setObjectName(QStringLiteral("miIncludeInExports"));
  const char* const exportCaptions[] = {"&All Exports", "&None", "&Desktop", "&Web"};
  // The position in exportCaptions is the number handed to IncludeExports, so reordering the
  // captions changes what they do: "&Desktop" is 2 and is named miIncludeInExports2.
  for (int tag = 0; tag < 4; ++tag)
    Add(*exports, (std::string("miIncludeInExports") + std::to_string(tag)).c_str(), QString::fromUtf8(exportCaptions[tag]),
        run([tag](H& h) { h.IncludeExports(tag); }));

  fTagMenu = addMenu(QStringLiteral("Ta&g"));
  fTagMenu->menuAction()->setObjectName(QStringLiteral("miGlyphTag"));
  Add(*fTagMenu, "miTagNone", QStringLiteral("(None)"), run([](H& h) { h.Tag(-1, true, TSelectionTarget::stGlyphs); }));
  fTagMenu->addSeparator();
  // The text "Tag" is a placeholder until UpdateItems puts in the font's description. Being
  // checkable is what tells these five entries from the others in this submenu, and the data holds
  // the tag index.
  for (int tag = 0; tag < 5; ++tag) {
    QAction* item = Add(*fTagMenu, (std::string("miTag") + std::to_string(tag)).c_str(), QStringLiteral("Tag"),
                        run([tag](H& h) { h.Tag(tag, true, TSelectionTarget::stGlyphs); }));
    item->setCheckable(true);
    item->setData(tag);
    // Shortcuts count from one while tags count from zero: tag 0 gets Ctrl+1 and tag 4 gets
    // Ctrl+5.
    item->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(tag + 1)));
  }
  fTagMenu->addSeparator();
  QAction* custom = Add(*fTagMenu, "miTagCustom", QStringLiteral("Custom..."), [this] {
    TFontOverViewFrmSelectionHelper* h = fFrame.SelectionHelper();
    if (!h) return;
    const QColor chosen = QColorDialog::getColor(QColor(0, 0, 128), &fFrame);
    // A cancelled dialog returns an invalid color and changes nothing. Otherwise the alpha byte is
    // forced to opaque: the initial color (0, 0, 128) gives 0xFF000080.
    if (chosen.isValid()) h->CustomTagColor(0xFF000000u | (chosen.rgb() & 0xFFFFFFu), TSelectionTarget::stGlyphs);
  });
  custom->setStatusTip(QStringLiteral("Set a custom color"));
  addSeparator();

  Add(*this, "miGlyphSelectAll", QStringLiteral("&Select All"), run([](H& h) { h.SelectAll(); }));
  Add(*this, "miGlyphClearSelection", QStringLiteral("C&lear Selection"), run([](H& h) { h.DeselectSelection(); }));
  Add(*this, "miGlyphImportImage", QStringLiteral("&Import Image..."), run([](H& h) { h.ImportImage(); }));

  QMenu* type = addMenu(QStringLiteral("OT Class"));
  type->menuAction()->setObjectName(QStringLiteral("miGlyphType"));
  const struct {
    const char* fName;
    const char* fCaption;
    TGlyphOpenTypeType fType;
  } types[] = {
      {"miTypeAuto", "&Automatic", TGlyphOpenTypeType::gotAuto},
      {"miTypeUnassigned", "&Unassigned", TGlyphOpenTypeType::gotUnassigned},
      {"miTypeBase", "&Base", TGlyphOpenTypeType::gotBase},
      {"miTypeLigature", "&Ligature", TGlyphOpenTypeType::gotLigature},
      {"miTypeMark", "&Mark", TGlyphOpenTypeType::gotMark},
      {"miTypeComponent", "&Component", TGlyphOpenTypeType::gotComponent},
  };
  // These entries are not checkable, so the menu does not show which class a glyph has now.
  for (const auto& t : types) {
    const TGlyphOpenTypeType value = t.fType;
    Add(*type, t.fName, QString::fromUtf8(t.fCaption), run([value](H& h) { h.SetType(value); }));
  }
  QAction* properties = Add(*this, "miGlyphProperties", QStringLiteral("Glyp&h Properties"), [this] {
    if (fFrame.OnToggleGlyphProperties) fFrame.OnToggleGlyphProperties(fFrame);
  });
  properties->setCheckable(true);
  connect(this, &QMenu::aboutToShow, this, [this] { UpdateItems(); });
}

// The name is copied into the action, so callers may pass the c_str() of a temporary string. The
// handler is wrapped to drop the checked flag that triggered sends, and the connection ends when
// this menu is destroyed.
QAction* TGlyphPopupMenu::Add(QMenu& aMenu, const char* aName, const QString& aCaption, std::function<void()> aClick) {
  QAction* item = aMenu.addAction(aCaption);
  item->setObjectName(QString::fromLatin1(aName));
  connect(item, &QAction::triggered, this, [click = std::move(aClick)] { click(); });
  return item;
}

// The search descends into submenus and yields the first match, so names must be unique across the
// whole menu; an unknown name gives null.
QAction* TGlyphPopupMenu::Item(const char* aName) const { return findChild<QAction*>(QString::fromLatin1(aName)); }

// Runs before the menu appears, so the state matches the selection, clipboard and settings of that
// moment. A missing helper counts as an empty selection.
void TGlyphPopupMenu::UpdateItems() {
  TFontOverViewFrmSelectionHelper* helper = fFrame.SelectionHelper();
  const int selected = helper ? helper->Count() : 0;
  for (const char* name : {"miGlyphEdit", "miGlyphCut", "miGlyphCopy", "miGlyphDelete", "miCharacterDelete", "miGlyphCompleteComposites"})
    if (QAction* item = Item(name)) item->setEnabled(selected > 0);
  bool paste = false;
  if (selected > 0)
    if (IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard(); clipboard && clipboard->Open()) {
      // Either format is enough. The clipboard is opened just for this query and closed again at
      // once; with nothing selected, or when opening fails, Paste stays disabled.
      paste = clipboard->HasFormat(kMimeGlyphData) || clipboard->HasFormat(kMimeContourData);
      clipboard->Close();
    }
  // This lookup and the three after it are used without a null test, so their names must stay in
  // step with the constructor.
  Item("miGlyphPaste")->setEnabled(paste);
  Item("miGlyphImportImage")->setEnabled(fFrame.GetSingleSelectedGlyph() != nullptr);
  Item("miGlyphUsedBy")->setEnabled(selected > 0 && fFrame.SelectedGlyphsUsedByOthers());
  Item("miGlyphProperties")->setChecked(fFrame.fGlyphPropertiesVisible && fFrame.fGlyphPropertiesVisible(fFrame));
  // Captions: exactly the current setting is checked.
  const TAppSettings& settings = AppSettings();
  for (QAction* item : fCaptionMenu->actions())
    item->setChecked(settings.GlyphCaptionAuto ? item->data().toInt() == -1
                                               : item->data().toInt() == settings.GlyphCaptionType);
  // Tags: the font's descriptions; checked for the one selected glyph's tag.
  const TTagSettings* tags = fFrame.fFontManager ? &fFrame.fFontManager->FontContainer().Tags() : nullptr;
  TGlyphContainer* single = fFrame.GetSingleSelectedGlyph();
  for (QAction* item : fTagMenu->actions()) {
    // Passes over the separators, "(None)" and "Custom...", which carry no tag index.
    if (!item->isCheckable()) continue;
    const int tag = item->data().toInt();
    // An index the font does not know, or a frame without a font manager, leaves the previous text
    // in place.
    if (tags && tags->ValidIndex(tag)) item->setText(GlyphMenuCaption(tags->Items(tag).TagDescription()));
    // Without a single selected glyph every tag is unchecked, which also undoes the toggle Qt
    // makes on a click.
    item->setChecked(single && single->HasTag(tag));
  }
}

}  // namespace vf
