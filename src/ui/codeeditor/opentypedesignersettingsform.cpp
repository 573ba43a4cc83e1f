/*
 * Builds the two-page settings dialog and carries values between its controls and their stores.
 * The visual page's values live in the controls alone, from Initialize until Finalize writes them
 * to the application settings. The code page works on fCodeSettings instead: its handlers change
 * that object at once, and Finalize saves it. Colour buttons report a colour set from code just as
 * one picked by the user, so fLoading and fChanging mark the stretches in which such reports must
 * not count as edits. Initialize has to run before Finalize, which writes the visual controls
 * whatever they hold.
 */
#include "ui/codeeditor/opentypedesignersettingsform.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTabBar>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/colorhelpers.h"
#include "foundation/format.h"
#include "foundation/ui/colordialog.h"
#include "ui/glyphedit/colorbutton.h"

namespace vf {

namespace {

constexpr int cDesignerSettingsHelpContext = 343;

// A TColor keeps red in its lowest byte and blue in its highest, so $0000FF becomes QColor(255, 0,
// 0).
QColor DesignerSettingsQColor(TColor aColor) { return QColor(RedOf(aColor), GreenOf(aColor), BlueOf(aColor)); }
// Alpha is lost, as a TColor has no place for it, and an invalid QColor comes out as black, 0.
TColor DesignerSettingsTColor(const QColor& aColor) {
  return RGBToColor(static_cast<uint8_t>(aColor.red()), static_cast<uint8_t>(aColor.green()),
                    static_cast<uint8_t>(aColor.blue()));
}
// A stored ARGB setting shown as a colour, and a colour stored opaque.
QColor DesignerSettingsArgbColor(uint32_t aArgb) { return QColor::fromRgb(aArgb | 0xFF000000u); }
// The byte order is the reverse of TColor's: pure red is 0xFFFF0000 here but $0000FF there, so the
// two kinds of stored colour cannot be exchanged without converting.
uint32_t DesignerSettingsOpaqueArgb(const QColor& aColor) { return aColor.rgb() | 0xFF000000u; }

}  // namespace

QFont EditorQFont(const TEditorFont& aFont) {
  QFont font;
  const QString family = QString::fromStdString(aFont.Name);
  // Qt quietly substitutes some other font for a family it does not know, possibly a proportional
  // one, so the name is looked up first. Case is ignored: "courier new" finds "Courier New".
  if (!family.isEmpty() && QFontDatabase::families().contains(family, Qt::CaseInsensitive))
    font = QFont(family);
  else
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Qt rejects a point size of 0 or less; 8 is also the default of TEditorFont.
  font.setPointSize(aFont.Size > 0 ? aFont.Size : 8);
  return font;
}

TFormOpenTypeDesignerSettings::TFormOpenTypeDesignerSettings(QWidget* aOwner)
    : TQSBaseForm(aOwner), fCodeSettings(std::make_unique<TOpenTypeFeatureEditorSettings>()) {
  setObjectName("FormOpenTypeDesignerSettings");
  setWindowTitle("OpenType Designer Settings");
  // Loaded here so that the code page shows the stored values from the start; the visual page
  // stays unfilled until Initialize.
  fCodeSettings->LoadFromSettings();
  auto* layout = new QVBoxLayout(this);
  pcTabs = new QTabWidget(this);
  pcTabs->setObjectName("pcTabs");
  pcTabs->addTab(CreateVisualPage(), "Visual Editor");
  pcTabs->addTab(CreateCodePage(), "Code Editor");
  layout->addWidget(pcTabs, 1);
  auto* buttons = new QHBoxLayout;
  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  btnOK = new QPushButton("&OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so the button does nothing while no handler is set.
    if (fOnHelp) fOnHelp(cDesignerSettingsHelpContext);
  });
  // Has to follow both Create calls, since it writes to the controls that CreateCodePage makes.
  ShowCodeSettings();
}

TFormOpenTypeDesignerSettings::~TFormOpenTypeDesignerSettings() = default;

// A picked colour takes the same way as one set from code: SetColorActive raises
// ColorActiveChanged, which repaints the swatch and, for the two code page buttons, also runs the
// handler that stores the colour. A cancelled dialog leaves the button as it was.
TSpTBXColorButton* TFormOpenTypeDesignerSettings::CreateColorButton(QWidget* aParent, const char* aName) {
  auto* button = new TSpTBXColorButton(aParent);
  button->setObjectName(aName);
  // In this mode a short click still raises clicked. With InstantPopup the press would only open a
  // menu, and the colour dialog below would not run.
  button->setPopupMode(QToolButton::DelayedPopup);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(QSize(48, 16));
  connect(button, &QToolButton::clicked, this, [this, button] {
    QColorDialog dialog(this);
    if (ExecuteColorDialog(dialog, button->ColorActive())) button->SetColorActive(dialog.currentColor());
  });
  // The whole face shows the colour.
  connect(button, &TSpTBXColorButton::ColorActiveChanged, button, [button](const QColor& aColor) {
    // A new pixmap has undefined content, so it is filled in each case, with transparent when the
    // colour is invalid.
    QPixmap swatch(button->iconSize());
    swatch.fill(aColor.isValid() ? aColor : QColor(Qt::transparent));
    button->SetBaseIcon(QIcon(swatch));
  });
  return button;
}

QWidget* TFormOpenTypeDesignerSettings::CreateVisualPage() {
  auto* page = new QWidget;
  page->setObjectName("tsVisualEditor");
  auto* layout = new QVBoxLayout(page);
  auto* colors = new QGroupBox(" Colors ", page);
  colors->setObjectName("gbVisualColors");
  auto* grid = new QGridLayout(colors);
  // Each entry carries the address of the member to fill, so one loop creates the button, stores
  // it and places it. The order here is the order of the rows.
  const struct {
    TSpTBXColorButton** Button;
    const char* Name;
    const char* Label;
  } buttons[] = {{&btnGrid, "btnGrid", "Grid"},
                 {&btnBackground, "btnBackground", "Background"},
                 {&btnBaseLine, "btnBaseLine", "Baseline"},
                 {&btnGlyphFillColor, "btnGlyphFillColor", "Glyph outlines"},
                 {&btnAnchorCloud, "btnAnchorCloud", "Anchor cloud"}};
  int row = 0;
  for (const auto& b : buttons) {
    *b.Button = CreateColorButton(colors, b.Name);
    grid->addWidget(new QLabel(b.Label, colors), row, 0);
    grid->addWidget(*b.Button, row, 1, Qt::AlignLeft);
    ++row;
  }
  grid->setColumnStretch(2, 1);
  layout->addWidget(colors);
  // Neither these boxes nor the colour buttons above write a setting when they change. Their state
  // waits in the controls for Finalize, so Cancel has nothing to undo on this page.
  const struct {
    QCheckBox** Box;
    const char* Name;
    const char* Caption;
  } boxes[] = {{&cbShowGrid, "cbShowGrid", "Show grid"},
               {&cbShowBearings, "cbShowBearings", "Show bearings"},
               {&cbShowBaseLine, "cbShowBaseLine", "Show baseline"},
               {&cbFillGlyphOutlines, "cbFillGlyphOutlines", "Fill glyph outlines"},
               {&cbShowAnchorCloud, "cbShowAnchorCloud", "Show anchor cloud"}};
  for (const auto& b : boxes) {
    *b.Box = new QCheckBox(b.Caption, page);
    (*b.Box)->setObjectName(b.Name);
    layout->addWidget(*b.Box);
  }
  layout->addStretch(1);
  return page;
}

QWidget* TFormOpenTypeDesignerSettings::CreateCodePage() {
  auto* page = new QWidget;
  page->setObjectName("tsCodeEditor");
  auto* layout = new QVBoxLayout(page);
  auto* options = new QGroupBox(" Editor Options ", page);
  options->setObjectName("gbEditorOptions");
  auto* optionsLayout = new QGridLayout(options);
  optionsLayout->addWidget(new QLabel("Font:", options), 0, 0);
  lblSelectedFont = new QLabel(options);
  lblSelectedFont->setObjectName("lblSelectedFont");
  optionsLayout->addWidget(lblSelectedFont, 0, 1);
  btnSelectFont = new QPushButton("Select", options);
  btnSelectFont->setObjectName("btnSelectFont");
  optionsLayout->addWidget(btnSelectFont, 0, 2);
  cbShowLineNumbers = new QCheckBox("Show line numbers", options);
  cbShowLineNumbers->setObjectName("cbShowLineNumbers");
  optionsLayout->addWidget(cbShowLineNumbers, 1, 0, 1, 3);
  cbUseLineWrapping = new QCheckBox("Use line wrapping", options);
  cbUseLineWrapping->setObjectName("cbUseLineWrapping");
  optionsLayout->addWidget(cbUseLineWrapping, 2, 0, 1, 3);
  optionsLayout->setColumnStretch(1, 1);
  layout->addWidget(options);

  auto* colors = new QGroupBox(" Colors ", page);
  colors->setObjectName("gbCodeColors");
  auto* grid = new QGridLayout(colors);
  grid->addWidget(new QLabel("Quick pick:", colors), 0, 0);
  cbQuickPick = new QComboBox(colors);
  cbQuickPick->setObjectName("cbQuickPick");
  // The order must match the values of TQuickPickSetting (custom 0, light 1, dark 2), because
  // ShowCodeSettings and QuickPickChanged cast between index and enumerator.
  cbQuickPick->addItems({"Custom", "Default Light", "Default Dark"});
  grid->addWidget(cbQuickPick, 0, 1);
  grid->addWidget(new QLabel("Element:", colors), 1, 0);
  cbElement = new QComboBox(colors);
  cbElement->setObjectName("cbElement");
  // ElementChanged and ElementColorChanged test for index 1 to mean the line numbers; a new or
  // moved entry needs both changed.
  cbElement->addItems({"Editor", "Line numbers"});
  grid->addWidget(cbElement, 1, 1);
  grid->addWidget(new QLabel("Foreground:", colors), 2, 0);
  btnForeGroundColor = CreateColorButton(colors, "btnForeGroundColor");
  grid->addWidget(btnForeGroundColor, 2, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel("Background:", colors), 3, 0);
  btnBackgroundColor = CreateColorButton(colors, "btnBackgroundColor");
  grid->addWidget(btnBackgroundColor, 3, 1, Qt::AlignLeft);
  grid->setColumnStretch(2, 1);
  layout->addWidget(colors);
  layout->addStretch(1);

  connect(btnSelectFont, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, EditorQFont(fCodeSettings->EditorFont()), this);
    if (!ok) return;
    // Only family and size are kept, so bold or italic chosen in the dialog is dropped.
    // pointSize() is -1 for a font sized in pixels, which then gets 8.
    fCodeSettings->SetEditorFont({chosen.family().toStdString(), chosen.pointSize() > 0 ? chosen.pointSize() : 8});
    ShowCodeSettings();
  });
  // clicked comes from the user only, not from setChecked, so ShowCodeSettings can set both boxes
  // without coming back here.
  connect(cbShowLineNumbers, &QCheckBox::clicked, this,
          [this](bool aChecked) { fCodeSettings->fShowLineNumbers = aChecked; });
  connect(cbUseLineWrapping, &QCheckBox::clicked, this,
          [this](bool aChecked) { fCodeSettings->fUseLineWrapping = aChecked; });
  // activated is raised by a user's choice only, and also when the same entry is chosen again,
  // which loads that scheme's colours anew.
  connect(cbQuickPick, &QComboBox::activated, this, &TFormOpenTypeDesignerSettings::QuickPickChanged);
  connect(cbElement, &QComboBox::currentIndexChanged, this, [this] { ElementChanged(); });
  connect(btnForeGroundColor, &TSpTBXColorButton::ColorActiveChanged, this,
          &TFormOpenTypeDesignerSettings::ForegroundColorChanged);
  connect(btnBackgroundColor, &TSpTBXColorButton::ColorActiveChanged, this,
          &TFormOpenTypeDesignerSettings::BackgroundColorChanged);
  return page;
}

void TFormOpenTypeDesignerSettings::ShowCodeSettings() {
  // Initialize calls this with fLoading already set. Putting the old value back, rather than
  // false, keeps the caller's guard in force after the return.
  const bool loading = fLoading;
  fLoading = true;
  cbQuickPick->setCurrentIndex(static_cast<int>(fCodeSettings->QuickPick()));
  lblSelectedFont->setText(QString::fromStdString(EditorFontText(fCodeSettings->EditorFont())));
  cbShowLineNumbers->setChecked(fCodeSettings->fShowLineNumbers);
  cbUseLineWrapping->setChecked(fCodeSettings->fUseLineWrapping);
  fLoading = loading;
  ElementChanged();
}

void TFormOpenTypeDesignerSettings::ElementChanged() {
  // Without this flag each SetColorActive below would come back through ElementColorChanged, and
  // merely choosing another element would overwrite its stored colours and turn the scheme to
  // custom.
  fChanging = true;
  const bool lines = cbElement->currentIndex() == 1;
  const TEditorSchemeColors defaults = EditorSchemeColors(TQuickPickSetting::qpsLight);
  // The light scheme's colours go in first and are replaced right after, so the buttons end up
  // with the stored colours of the chosen element.
  btnForeGroundColor->SetColorActive(DesignerSettingsQColor(lines ? defaults.LineFore : defaults.EditorFore));
  btnBackgroundColor->SetColorActive(DesignerSettingsQColor(lines ? defaults.LineBack : defaults.EditorBack));
  btnForeGroundColor->SetColorActive(
      DesignerSettingsQColor(lines ? fCodeSettings->fLineForeColor : fCodeSettings->fEditorForeColor));
  btnBackgroundColor->SetColorActive(
      DesignerSettingsQColor(lines ? fCodeSettings->fLineBackColor : fCodeSettings->fEditorBackColor));
  fChanging = false;
}

// Stores a colour the user picked into one of four fields, chosen by the element shown and by
// aForeground: "Line numbers" with aForeground false writes fLineBackColor. The scheme then
// becomes custom, as the colours no longer are those of a ready-made one.
void TFormOpenTypeDesignerSettings::ElementColorChanged(bool aForeground, const QColor& aColor) {
  if (fLoading || fChanging) return;
  const bool lines = cbElement->currentIndex() == 1;
  TColor& target = lines ? (aForeground ? fCodeSettings->fLineForeColor : fCodeSettings->fLineBackColor)
                         : (aForeground ? fCodeSettings->fEditorForeColor : fCodeSettings->fEditorBackColor);
  target = DesignerSettingsTColor(aColor);
  // SetQuickPick would load a scheme's colours and overwrite the one just stored, so only the
  // scheme value is changed.
  fCodeSettings->ForceQuickPick(TQuickPickSetting::qpsCustom);
  const bool loading = fLoading;
  fLoading = true;
  cbQuickPick->setCurrentIndex(static_cast<int>(TQuickPickSetting::qpsCustom));
  fLoading = loading;
}

void TFormOpenTypeDesignerSettings::ForegroundColorChanged(const QColor& aColor) { ElementColorChanged(true, aColor); }
void TFormOpenTypeDesignerSettings::BackgroundColorChanged(const QColor& aColor) { ElementColorChanged(false, aColor); }

// Takes the index as a TQuickPickSetting, hence the limits 0 to 2; -1 is Qt's index for no
// selection. SetQuickPick replaces the colours too, so the whole page is shown again.
void TFormOpenTypeDesignerSettings::QuickPickChanged(int aIndex) {
  if (fLoading || aIndex < 0 || aIndex > 2) return;
  fCodeSettings->SetQuickPick(static_cast<TQuickPickSetting>(aIndex));
  ShowCodeSettings();
}

// Fills both pages, also the one that stays hidden, because Finalize later writes both.
void TFormOpenTypeDesignerSettings::Initialize(int aTabIndex) {
  fLoading = true;
  const TAppSettings& s = AppSettings();
  btnGrid->SetColorActive(DesignerSettingsArgbColor(s.KerningColorGridLines));
  btnBackground->SetColorActive(DesignerSettingsArgbColor(s.KerningColorBackground));
  btnBaseLine->SetColorActive(DesignerSettingsArgbColor(s.KerningColorBaseLine));
  btnGlyphFillColor->SetColorActive(DesignerSettingsArgbColor(s.OTDGlyphFillColor));
  btnAnchorCloud->SetColorActive(DesignerSettingsArgbColor(s.KerningColorAnchorCloud));
  cbShowGrid->setChecked(s.KerningShowGridLines);
  cbShowBearings->setChecked(s.KerningShowBearingLines);
  cbShowBaseLine->setChecked(s.KerningShowBaseLine);
  cbFillGlyphOutlines->setChecked(s.OTDFillGlyphOutlines);
  cbShowAnchorCloud->setChecked(s.KerningShowAnchorCloud);
  fCodeSettings->LoadFromSettings();
  ShowCodeSettings();
  fLoading = false;
  // Without the tab bar the user cannot change pages; the opener's index alone decides, and every
  // value other than 1 gives the visual editor.
  pcTabs->tabBar()->hide();
  pcTabs->setCurrentIndex(aTabIndex == 1 ? 1 : 0);
}

void TFormOpenTypeDesignerSettings::Finalize() {
  TAppSettings& s = AppSettings();
  // Alpha is forced to full on the way back, so a setting of 0x80C0C0C0 is saved as 0xFFC0C0C0
  // even when the user changed nothing.
  s.KerningColorGridLines = DesignerSettingsOpaqueArgb(btnGrid->ColorActive());
  s.KerningColorBackground = DesignerSettingsOpaqueArgb(btnBackground->ColorActive());
  s.KerningColorBaseLine = DesignerSettingsOpaqueArgb(btnBaseLine->ColorActive());
  s.OTDGlyphFillColor = DesignerSettingsOpaqueArgb(btnGlyphFillColor->ColorActive());
  s.KerningColorAnchorCloud = DesignerSettingsOpaqueArgb(btnAnchorCloud->ColorActive());
  s.KerningShowGridLines = cbShowGrid->isChecked();
  s.KerningShowBearingLines = cbShowBearings->isChecked();
  s.KerningShowBaseLine = cbShowBaseLine->isChecked();
  s.OTDFillGlyphOutlines = cbFillGlyphOutlines->isChecked();
  s.KerningShowAnchorCloud = cbShowAnchorCloud->isChecked();
  // Read once more from the boxes, because a state set by setChecked raises no clicked and so has
  // not reached fCodeSettings.
  fCodeSettings->fShowLineNumbers = cbShowLineNumbers->isChecked();
  fCodeSettings->fUseLineWrapping = cbUseLineWrapping->isChecked();
  fCodeSettings->SaveToSettings();
}

// Puts fixed sample values into the visual page, with only the background taken from the palette.
// The glyph fill colour, its check box, the anchor cloud box and the code page keep what they
// show. Nothing is saved here, but a later Finalize would store these values.
void TFormOpenTypeDesignerSettings::PrepareScreenshot() {
  fLoading = true;
  btnGrid->SetColorActive(QColor(0xC0, 0xC0, 0xC0));
  btnBackground->SetColorActive(palette().color(QPalette::Base));
  btnBaseLine->SetColorActive(QColor(0xFF, 0x00, 0x00));
  btnAnchorCloud->SetColorActive(QColor(0x00, 0x00, 0x80));
  cbShowGrid->setChecked(true);
  cbShowBearings->setChecked(true);
  cbShowBaseLine->setChecked(true);
  fLoading = false;
}

}  // namespace vf
