#include "ui/overview/fontpanels.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "font/fontcontainer.h"
#include "foundation/format.h"
#include "foundation/snippets.h"
#include "project/clipboardaccess.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/overview/fontoverviewselection.h"

namespace vf {

namespace {

const TSnippetRec sGlobalProjectSaveChanges{"GlobalProjectSaveChanges",
                                            "Do you want to save changes you made to project \u201c%s\u201d?"};
const TSnippetRec sOverviewPlaceholder{"Overview.Placeholder", "The glyph overview of this font comes in a later version."};
const TSnippetRec sOverviewGlyphCount{"Overview.GlyphCount", "%d glyphs"};

TFontPanelHooks& PanelHooks() {
  static TFontPanelHooks hooks;
  return hooks;
}

}  // namespace

// ---- TFrameFont ----

TFrameFont::TFrameFont(TDockPanelFont& aPanel) : QWidget(&aPanel), fPanel(aPanel) {
  setObjectName(QStringLiteral("FrameFont"));
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  fTitle = new QLabel(this);
  QFont big = fTitle->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  fTitle->setFont(big);
  fTitle->setAlignment(Qt::AlignCenter);
  fDetails = new QLabel(this);
  fDetails->setAlignment(Qt::AlignCenter);
  fDetails->setWordWrap(true);
  fDetails->setEnabled(false);
  layout->addStretch(1);
  layout->addWidget(fTitle);
  layout->addWidget(fDetails);
  layout->addStretch(1);
}

TFrameFont::~TFrameFont() = default;

void TFrameFont::SetSelectionHelper(std::unique_ptr<TFontOverViewFrmSelectionHelper> aHelper) {
  fSelectionHelper = std::move(aHelper);
}

// ---- what the main window's commands read and run ----

namespace {

int OverviewSelectedCount(const TFrameFont& aFrame) {
  return aFrame.SelectionHelper() ? aFrame.SelectionHelper()->Count() : 0;
}

bool OverviewClipboardHas(const char* aMimeType) {
  IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
  return clipboard && clipboard->HasFormat(aMimeType);
}

}  // namespace

bool TFrameFont::AllowCutAndCopyToClipboard() const { return OverviewSelectedCount(*this) > 0; }

bool TFrameFont::AllowPasteFromClipboard() const {
  return OverviewSelectedCount(*this) > 0 &&
         (OverviewClipboardHas(kMimeGlyphData) || OverviewClipboardHas(kMimeSVG) ||
          OverviewClipboardHas(kMimeInkscapeSVG) || OverviewClipboardHas(kMimePDF) || OverviewClipboardHas(kMimeEPS));
}

bool TFrameFont::AllowPasteSpecialFromClipboard() const {
  return OverviewSelectedCount(*this) > 0 && OverviewClipboardHas(kMimeGlyphData);
}

bool TFrameFont::AllowAddCompositeGlyphMember() const { return fFontManager && OverviewSelectedCount(*this) > 0; }

void TFrameFont::ShowInsertGlyphs() {
  if (fFontManager) fFontManager->ShowInsertGlyphs();
}

void TFrameFont::ShowAddCharacter(int32_t aCodepoint) {
  if (fFontManager) fFontManager->ShowAddCharacter(aCodepoint);
}

void TFrameFont::AddCompositeGlyphMember() {
  if (fFontManager && OverviewSelectedCount(*this) > 0) fFontManager->ShowAddCompositeGlyphMember();
}

bool TFrameFont::IsFirstGlyph(int32_t aIndex) const { return aIndex <= 0; }

bool TFrameFont::IsLastGlyph(int32_t aIndex) const {
  return !fFontManager || aIndex >= fFontManager->FontContainer().Count() - 1;
}

void TFrameFont::PerformUndo(int aCount) {
  if (fFontManager) fFontManager->PerformUndo(aCount);
}

void TFrameFont::PerformRedo(int aCount) {
  if (fFontManager) fFontManager->PerformRedo(aCount);
}

std::string TFrameFont::FontDisplayName() const {
  if (!fFontManager) return {};
  const std::string name = fFontManager->FontContainer().GetDisplayName();
  return name.empty() ? fFontManager->Project().Name() : name;
}

std::string TFrameFont::TabCaption() const {
  std::string caption = FontDisplayName();
  if (fFontManager && fFontManager->Project().IsDirty()) caption += " *";
  return caption;
}

void TFrameFont::Initialize() {
  UpdateTheOverview();
  InvalidateCaption();
}

void TFrameFont::UpdateTheOverview() {
  if (!fFontManager) return;
  fTitle->setText(QString::fromStdString(FontDisplayName()));
  const std::string count = FormatSnippet(sOverviewGlyphCount, {fFontManager->FontContainer().Count()});
  fDetails->setText(QString::fromStdString(fFontManager->Project().FileName() + "\n" + count + "\n\n" +
                                           GetSnippetText(sOverviewPlaceholder)));
}

void TFrameFont::InvalidateCaption() {
  if (OnCaptionChanged) OnCaptionChanged(*this);
}

void TFrameFont::InvalidateFontModified() { InvalidateCaption(); }

void TFrameFont::SelectGlyph(int32_t aIndex) {
  if (!fFontManager || aIndex < 0 || aIndex >= fFontManager->FontContainer().Count()) return;
  fFontManager->SelectedGlyphList().SelectSingleGlyph(aIndex);
  if (OnGlyphSelectionChanged) OnGlyphSelectionChanged(*this);
}

bool TFrameFont::CheckFormClose(bool aForce) {
  bool close = true;
  if (fFontManager && fFontManager->Project().IsDirty()) {
    TVellumforgeProject& project = fFontManager->Project();
    std::string name = project.Name();
    if (project.State() == TVXProjectState::psProjectFromFont) name = std::filesystem::path(name).stem().string();
    const std::string question = FormatSnippet(sGlobalProjectSaveChanges, {name});
    const TMsgDlgButtons buttons = aForce ? TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}
                                          : TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
    const TMsgDlgBtn answer = PanelHooks().fAsk ? PanelHooks().fAsk(question, buttons) : TMsgDlgBtn::mbNo;
    if (answer == TMsgDlgBtn::mbYes)
      close = PanelHooks().fSaveToProject ? PanelHooks().fSaveToProject(*this, false) : false;
    else
      close = answer == TMsgDlgBtn::mbNo;
    if (aForce) close = true;
  }
  if (close) fAvailable = false;
  return close;
}

void TFrameFont::dragEnterEvent(QDragEnterEvent* aEvent) {
  if (aEvent->mimeData()->hasUrls()) aEvent->acceptProposedAction();
}

void TFrameFont::dropEvent(QDropEvent* aEvent) {
  std::vector<std::string> files;
  for (const QUrl& url : aEvent->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  if (files.empty()) return;
  aEvent->acceptProposedAction();
  if (fDragFontFiles) fDragFontFiles(files);
}

// ---- TDockPanelFont ----

TDockPanelFont::TDockPanelFont(QWidget* aOwner) : QWidget(aOwner) {
  setObjectName(QStringLiteral("DockPanelFont"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

TDockPanelFont::~TDockPanelFont() {
  if (OnDestroy) OnDestroy(*this);
}

TFrameFont& TDockPanelFont::CreateFrameFont() {
  if (!fFrameFont) {
    fFrameFont = new TFrameFont(*this);
    layout()->addWidget(fFrameFont);
    setFocusProxy(fFrameFont);
  }
  return *fFrameFont;
}

TTrueTypeFontManager* TDockPanelFont::FontManager() const { return fFrameFont ? fFrameFont->fFontManager : nullptr; }

void TDockPanelFont::SetFontManager(TTrueTypeFontManager* aManager) { CreateFrameFont().fFontManager = aManager; }

bool TDockPanelFont::CanClose(bool aForce) { return !fFrameFont || fFrameFont->CheckFormClose(aForce); }

void TDockPanelFont::SetHooks(TFontPanelHooks aHooks) { PanelHooks() = std::move(aHooks); }

const TFontPanelHooks& TDockPanelFont::Hooks() { return PanelHooks(); }

// ---- TFontPanels ----

void TFontPanels::Remove(TDockPanelFont* aPanel) {
  fItems.erase(std::remove(fItems.begin(), fItems.end(), aPanel), fItems.end());
}

int TFontPanels::IndexOf(const TDockPanelFont* aPanel) const {
  const auto found = std::find(fItems.begin(), fItems.end(), aPanel);
  return found == fItems.end() ? -1 : static_cast<int>(found - fItems.begin());
}

void TFontPanels::UpdateFrameFonts() {
  for (TDockPanelFont* panel : fItems)
    if (panel->FrameFont()) panel->FrameFont()->UpdateTheOverview();
}

// ---- TFontPropertiesFrame ----

namespace {
const TSnippetRec sFontPropertiesPlaceholder{"FontProperties.Placeholder",
                                             "The font's names, metrics and axes are edited here in a later version."};
}

TFontPropertiesFrame::TFontPropertiesFrame(QWidget* aParent) : QWidget(aParent) {
  setObjectName(QStringLiteral("FontPropertiesFrame"));
  auto* layout = new QVBoxLayout(this);
  fLabel = new QLabel(this);
  fLabel->setWordWrap(true);
  fLabel->setEnabled(false);
  layout->addWidget(fLabel);
  layout->addStretch(1);
}

void TFontPropertiesFrame::Initialize() { fLabel->setText(QString::fromStdString(GetSnippetText(sFontPropertiesPlaceholder))); }

void TFontPropertiesFrame::SetData(TActiveFormInfo&) { ++fSetDataCount; }

bool TFontPropertiesFrame::DetermineChangedFontData(QWidget*) { return false; }

}  // namespace vf
