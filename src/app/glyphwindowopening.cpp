// Opening the glyph edit windows of a font: each in its own page of the
// document tabs, bound to the overview that opened it and to the shell's
// status bar, tool bars, panels and dialogs.
#include <QApplication>
#include <QDockWidget>
#include <QStackedWidget>
#include <QTabWidget>

#include "app/advancededitform.h"
#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "app/previewpanel.h"
#include "app/settingsforms.h"
#include "app/shellpanels.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/opentypefeature.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/palettepanel.h"
#include "ui/overview/fontpanels.h"

namespace vf {

// Connects an overview to the window. The hooks capture this, so the frame must not call them once
// the window is gone.
void TMainFormVellumforge::BindGlyphWindowHost(TFrameFont& aFrame) {
  // The overview's own panel is passed as the parent tab, so the glyph's page is placed relative
  // to the overview.
  aFrame.OnOpenGlyphWindow = [this](TFrameFont& aSender, int32_t aGlyphIndex, int aPosition) {
    OpenGlyphWindow(aSender, aGlyphIndex, aPosition, &aSender.Panel());
  };
  aFrame.OnUpdateAllGlyphForms = [](TFrameFont& aSender) { aSender.InvalidateGlyphWindows(); };
  aFrame.OnGetScriptLanguageInfo = [this](TFrameFont& aSender, TScriptLanguageInfo& aInfo) {
    if (aSender.fFontManager && fShellPanels && fShellPanels->Preview())
      fShellPanels->Preview()->GetScriptLanguageInfo(aSender.fFontManager->FontContainer().GetFeatureSet(), aInfo);
  };
  // Without a preview panel the index is 0.
  aFrame.OnGetAlternateIndex = [this](TFrameFont&) {
    return fShellPanels && fShellPanels->Preview() ? fShellPanels->Preview()->AlternateIndex() : 0;
  };
}

// Creates the page, connects its hooks, selects the glyph and then shows the tab. The result is
// null, with nothing created, when the frame has no font, the glyph index isn't valid in it or the
// frame already holds kMaxGlyphWindows windows. The hooks are in place before the layer and the
// glyph are set, so calls made through them during that setup reach the shell.
TDockPanelGlyph* TMainFormVellumforge::OpenGlyphWindow(TFrameFont& aFrame, int32_t aGlyphIndex, int aPosition,
                                                       QWidget* aParentTab) {
  TTrueTypeFontManager* manager = aFrame.fFontManager;
  if (!manager || !manager->FontContainer().ValidGlyphId(aGlyphIndex) ||
      aFrame.GlyphWindows().size() >= size_t{TFrameFont::kMaxGlyphWindows})
    return nullptr;
  auto* panel = new TDockPanelGlyph(aFrame);
  TFrameGlyph& window = panel->FrameGlyph();
  window.UpdateStatusBar = [this](TFrameGlyph&, const std::string& aHint1, const std::string& aHintGlyphInfo,
                                  const std::string&) { fCommands->ShowStatus(aHint1, aHintGlyphInfo); };
  window.UpdateZoomFacor = [this](TFrameGlyph&, double) { UpdateMenuAndToolWindows({TModelChange::mcMenu}); };
  window.ResetToolBar = [this](TFrameGlyph&) { fCommands->ResetToolButtons(); };
  window.OnTextToolChange = [this](TFrameGlyph&) { UpdateMenuAndToolWindows({TModelChange::mcMenu}); };
  window.OnLayerChange = [this](TFrameGlyph&, TLayerChange aChange) {
    LayerChange(aChange == TLayerChange::lcNext ? 1 : 0);
  };
  // aFrame is captured by reference here and in the hooks for editing and stepping through glyphs,
  // so the overview frame has to outlive its glyph windows.
  window.UpdateAllGlyphs = [&aFrame](TFrameGlyph&) { aFrame.InvalidateGlyphWindows(); };
  window.DragFontFiles = [this](TFrameGlyph&, const std::vector<std::string>& aFiles) { QueueFiles(aFiles); };
  // Position 0 puts the new page directly after the page the request came from, not after the
  // overview.
  window.OnEditGlyph = [this, &aFrame](TFrameGlyph& aSender, TGlyphContainer* aGlyph) {
    if (aGlyph) OpenGlyphWindow(aFrame, aGlyph->fGlyphIndex, 0, aSender.DockPanel());
  };
  window.OnGlyphPropertiesVisible = [this] { return dpGlyphProperties && dpGlyphProperties->isVisible(); };
  window.OnToggleGlyphProperties = [this] { ToggleGlyphPropertiesVisiblity(); };
  window.OnPasteIntoActiveWindow = [this] { fCommands->Paste(); };
  window.OnGetPaletteIndex = [this] { return FramePalette1 ? FramePalette1->SelectedIndex() : 0; };
  window.OnEditText = [this](const std::string& aTitle, const std::string& aFilter, std::string& aText) {
    TAdvancedEditForm editor(this);
    editor.setWindowTitle(QString::fromStdString(aTitle));
    editor.Filter = QString::fromStdString(aFilter);
    // The first pattern's extension ("SVG Files (*.svg)|*.svg|...": svg).
    const QString pattern = editor.Filter.section(u'|', 1, 1);
    // Only a single plain pattern gives an extension: "*.svg" yields "svg", while "*.*" fails on
    // its second asterisk and "*.htm;*.html" names more than one type.
    if (pattern.startsWith(QStringLiteral("*.")) && pattern.indexOf(u'*', 1) < 0 && !pattern.contains(u';'))
      editor.DefaultExtension = pattern.mid(2);
    editor.SetText(aText);
    // On Cancel aText keeps its old value and the caller is told by false.
    if (editor.exec() != QDialog::Accepted) return false;
    aText = editor.Text();
    return true;
  };
  window.OnEditGuideline = [this](TGuideLineSettings& aSettings, TGuideline& aGuideline) {
    vf::EditGuideline(aSettings, &aGuideline, this);
  };
  // A caption change that comes before the page is in the tab bar finds index -1 and is dropped.
  window.OnCaptionChanged = [this](TFrameGlyph& aSender) {
    TDockPanelGlyph* page = aSender.DockPanel();
    const int index = page ? ChromeTabs1->indexOf(page) : -1;
    if (index < 0) return;
    ChromeTabs1->setTabText(index, QString::fromStdString(aSender.ShortCaption()));
    ChromeTabs1->setTabToolTip(index, QString::fromStdString(aSender.LongCaption()));
  };
  window.OnActivate = [this](TFrameGlyph& aSender) {
    // The active window is updated only when the keyboard focus is on a widget inside this glyph
    // window; focus elsewhere leaves it alone.
    if (QWidget* focus = QApplication::focusWidget(); focus && aSender.isAncestorOf(focus)) ActiveWindowChanged(focus);
  };
  // A window without a controller still opens, but without these glyph stepping and preview hooks.
  if (TControllerGlyph* controller = window.Controller()) {
    controller->GetPrevGlyph = [&aFrame](int32_t aIndex) { return aFrame.PreviousGlyph(aIndex); };
    controller->GetNextGlyph = [&aFrame](int32_t aIndex) { return aFrame.NextGlyph(aIndex); };
    // Another glyph in the window: the panels follow it, through a fresh
    // look at the active window.
    controller->GlyphChanged = [this] { NotifyModelChanges({TModelChange::mcGlyph}); };
    controller->OnSetPreviewText = [this](const std::string& aText, bool aAdd) {
      if (fShellPanels && fShellPanels->Preview()) fShellPanels->Preview()->SetPreviewText(aAdd, aText);
    };
  }
  // The form info is told at once, so it can let go of the frame being destroyed. The search for
  // the next active window is queued because the focus may still change while the page goes away.
  // fDestroying is tested twice, since the main window can begin closing between the posting and
  // the running of the call.
  panel->OnDestroy = [this](TDockPanelGlyph& aPanel) {
    fActiveFormInfo.Closed(&aPanel.FrameGlyph());
    if (!fDestroying)
      QMetaObject::invokeMethod(
          this, [this] { if (!fDestroying) ActiveWindowChanged(QApplication::focusWidget()); }, Qt::QueuedConnection);
  };
  window.UpdateLayer(manager->FontContainer().LayerInstance());
  window.SelectGlyph(aGlyphIndex);
  // The tab goes aPosition places after the tab it was opened from.
  int index = aParentTab ? ChromeTabs1->indexOf(aParentTab) : -1;
  // The position is capped at the tab count. With the parent at index 2, position 0 gives 3 and
  // position 1 gives 4; without a parent tab the page goes to the end.
  index = index < 0 ? ChromeTabs1->count() : std::min(index + aPosition + 1, ChromeTabs1->count());
  // The tab widget becomes the page's parent and so its owner. The tab starts with an empty title,
  // and the text is set in OnCaptionChanged, which is why the page is inserted before Initialize
  // runs.
  ChromeTabs1->insertTab(index, panel, QString());
  fDocuments->setCurrentWidget(ChromeTabs1);
  window.Initialize();
  panel->show();
  ChromeTabs1->setCurrentWidget(panel);
  return panel;
}

}  // namespace vf
