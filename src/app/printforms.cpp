/*
 * Builds the two print option dialogs and opens the print dialog on the shared printer. The
 * constructors create the widgets and wire the buttons, and Finalize copies the widget states into
 * a public options struct. OK only accepts the dialog, so the caller has to call Finalize to get
 * the choices. For the font dialog, AllowSelection has to be set before Initialize, which reads
 * it.
 */
#include "app/printforms.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QVBoxLayout>

#include "app/shellprinting.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// The stretch after Setup pushes the other three buttons to the right edge. The row has no parent
// until the caller hands it to addLayout, which takes it over.
QHBoxLayout* NewPrintFormButtonRow(QPushButton* aSetup, QPushButton* aOK, QPushButton* aCancel, QPushButton* aHelp) {
  auto* row = new QHBoxLayout;
  row->addWidget(aSetup);
  row->addStretch(1);
  row->addWidget(aOK);
  row->addWidget(aCancel);
  row->addWidget(aHelp);
  return row;
}

}  // namespace

void ShowPrinterSetup(QWidget* aOwner) {
  // The dialog works on the shared printer itself, so accepted settings land there and the result
  // of exec needs no handling.
  QPrintDialog dialog(&ShellPrinter(), aOwner);
  dialog.setWindowTitle("Print Setup");
  dialog.exec();
}

TPrintGlyphForm::TPrintGlyphForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("PrintGlyphForm");
  setWindowTitle("Print Glyph");
  setMinimumWidth(420);
  auto* group = new QGroupBox(" &Print Options ", this);
  cbPrintBearings = new QCheckBox("Print Bearings", group);
  cbPrintGrid = new QCheckBox("Print Grid", group);
  cbPrintPoints = new QCheckBox("Print Points", group);
  cbFillOutlines = new QCheckBox("Fill Outlines", group);
  auto* options = new QVBoxLayout(group);
  for (QCheckBox* box : {cbPrintBearings, cbPrintGrid, cbPrintPoints, cbFillOutlines}) options->addWidget(box);
  btnSetup = new QPushButton("&Setup...", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addStretch(1);
  layout->addLayout(NewPrintFormButtonRow(btnSetup, btnOK, btnCancel, btnHelp));
  connect(btnSetup, &QPushButton::clicked, this, [this] { ShowPrinterSetup(this); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
}

// Overwrites all four flags. The constructor leaves the boxes unchecked and does not load
// PrintGlyphOptions into them.
void TPrintGlyphForm::Finalize() {
  PrintGlyphOptions.PrintGrid = cbPrintGrid->isChecked();
  PrintGlyphOptions.PrintBearings = cbPrintBearings->isChecked();
  PrintGlyphOptions.PrintPoints = cbPrintPoints->isChecked();
  PrintGlyphOptions.FillOutlines = cbFillOutlines->isChecked();
}

TPrintFontForm::TPrintFontForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("PrintFontForm");
  setWindowTitle("Print Font");
  setMinimumWidth(460);
  auto* what = new QGroupBox(" &Print what ", this);
  cbPrintWhat = new QComboBox(what);
  cbPrintWhat->setObjectName("cbPrintWhat");
  cbPrintWhat->addItems({"Glyphs", "Properties"});
  cbPrintWhat->setCurrentIndex(0);
  (new QVBoxLayout(what))->addWidget(cbPrintWhat);
  auto* range = new QGroupBox(" &Range ", this);
  rbAll = new QRadioButton("All", range);
  rbSelected = new QRadioButton("Selected", range);
  // Radio buttons with the same parent exclude each other, so checking one clears the other;
  // Initialize relies on this.
  rbAll->setChecked(true);
  auto* rangeLayout = new QVBoxLayout(range);
  rangeLayout->addWidget(rbAll);
  rangeLayout->addWidget(rbSelected);
  btnSetup = new QPushButton("&Setup...", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* groups = new QHBoxLayout;
  groups->addWidget(what, 1);
  groups->addWidget(range, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addStretch(1);
  layout->addLayout(NewPrintFormButtonRow(btnSetup, btnOK, btnCancel, btnHelp));
  // Both buttons are enabled or greyed first and Initialize runs after that, so going back to
  // "Glyphs" without AllowSelection greys "Selected" again.
  connect(cbPrintWhat, &QComboBox::currentIndexChanged, this, [this] {
    const bool glyphs = PrintWhat() == TPrintFontWhat::pfwGlyphs;
    rbAll->setEnabled(glyphs);
    rbSelected->setEnabled(glyphs);
    Initialize();
  });
  connect(btnSetup, &QPushButton::clicked, this, [this] { ShowPrinterSetup(this); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
}

// Only takes "Selected" away and never enables it. The fallback to "All" keeps Finalize from
// asking for a selection that is not allowed.
void TPrintFontForm::Initialize() {
  if (!AllowSelection) {
    rbSelected->setEnabled(false);
    if (rbSelected->isChecked()) rbAll->setChecked(true);
  }
}

// Greyed buttons keep their check, so with "Properties" chosen this still holds the last range
// picked.
void TPrintFontForm::Finalize() { PrintOverviewOptions.PrintSelection = rbSelected->isChecked(); }

}  // namespace vf
