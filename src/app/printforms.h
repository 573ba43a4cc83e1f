// The print option dialogs: TPrintGlyphForm (what a glyph printout shows)
// and TPrintFontForm (the glyph overview, all or the selection, or the
// properties). They only collect options; the font controller prints.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/ui/baseform.h"
#include "tools/fonttools.h"

namespace vf {

class TPrintGlyphForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TPrintGlyphForm(QWidget* aOwner = nullptr);
  void Initialize() {}
  void Finalize();

  QCheckBox* cbPrintBearings;
  QCheckBox* cbPrintGrid;
  QCheckBox* cbPrintPoints;
  QCheckBox* cbFillOutlines;
  QPushButton* btnSetup;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 169;

  TPrintGlyphOptions PrintGlyphOptions;
  bool AllowSelection = false;
};

class TPrintFontForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TPrintFontForm(QWidget* aOwner = nullptr);
  // "Selected" only with AllowSelection, both range buttons only for "Glyphs".
  void Initialize();
  void Finalize();
  TPrintFontWhat PrintWhat() const {
    return cbPrintWhat->currentIndex() == 1 ? TPrintFontWhat::pfwProperties : TPrintFontWhat::pfwGlyphs;
  }

  QComboBox* cbPrintWhat;
  QRadioButton* rbAll;
  QRadioButton* rbSelected;
  QPushButton* btnSetup;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 168;

  TPrintOverviewOptions PrintOverviewOptions;
  bool AllowSelection = false;
};

// The printer setup dialog for the printer the print commands use.
void ShowPrinterSetup(QWidget* aOwner);

}  // namespace vf
