// TAddCharacterToGlyphIndexMappingForm: the character chooser. The caller
// presets SelectedCharacter (-1 for none), calls Initialize with the font
// whose character map the list shows, shows the dialog modally and after
// OK calls Finalize and reads SelectedCharacter (-1 when no row is chosen).
#pragma once

#include <QPushButton>
#include <QTreeWidget>

#include <cstdint>

#include "foundation/ui/baseform.h"

namespace vf {

class TFontContainer;

class TAddCharacterToGlyphIndexMappingForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TAddCharacterToGlyphIndexMappingForm(QWidget* aOwner = nullptr);

  void Initialize(TFontContainer* aFontContainer);
  void Finalize();
  // Fills the block list and shows the preset character; showing the dialog
  // does it, tests may call it directly.
  void FillLists();

  QTreeWidget* lvBlocks;
  QTreeWidget* lvCharacters;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int32_t SelectedCharacter = -1;
  int HelpContext = 323;

protected:
  void showEvent(QShowEvent* aEvent) override;
  void keyPressEvent(QKeyEvent* aEvent) override;

private:
  void FillCharacters();
  void ShowCharacter(int32_t aCodePoint);

  TFontContainer* fFontContainer = nullptr;  // not owned
  bool fFilled = false;
};

}  // namespace vf
