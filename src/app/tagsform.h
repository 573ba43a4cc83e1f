// TTagsForm: the tags options dialog. It edits a working copy of the font's
// tag table (the coloured labels glyphs can carry): tags are added, deleted,
// moved and given a colour and a name; the font itself changes only when the
// controller copies the working copy in after OK. The tag references the
// glyphs hold are left alone.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

#include "foundation/ui/baseform.h"

namespace vf {

class TFontContainer;
class TTagEntry;
class TTagSettings;

class TTagsForm : public TQSBaseForm {
  Q_OBJECT
public:
  // The working copy starts with the default tags.
  explicit TTagsForm(QWidget* aOwner = nullptr);
  ~TTagsForm() override;

  // The font's tags become the working copy.
  void Initialize(TFontContainer* aFontContainer);
  void Finalize() {}
  // The working copy: the result after OK.
  TTagSettings& Tags() const { return *fTags; }
  // The entry of the first selected row, or nullptr.
  TTagEntry* SelectedTag() const { return fSelectedTag; }

  // The toolbar's actions.
  void AddTagClick();
  void DeleteClick();
  void MoveUpClick();
  void MoveDownClick();
  // Sets the selected entry's colour (ARGB made opaque) as the colour
  // button's choice does.
  void SetSelectedTagColor(const QColor& aColor);

  QToolBar* tbTags;
  QAction* acAdd;
  QAction* acDelete;
  QAction* acMoveUp;
  QAction* acMoveDown;
  QTreeWidget* lvTags;  // Color, Name
  QPushButton* btnColor;  // shows the selected tag's colour
  QComboBox* cbName;
  QPushButton* btnOK;
  QPushButton* btnCancel;

protected:
  bool event(QEvent* aEvent) override;

private:
  // One row per tag, the selection put on aSelectRows afterwards.
  void FillRows(const std::vector<int>& aSelectRows);
  std::vector<int> SelectedRows() const;
  void UpdateControls();
  void Move(int aDelta);
  void ApplyImages();

  TFontContainer* fFontContainer = nullptr;
  std::unique_ptr<TTagSettings> fTags;
  TTagEntry* fSelectedTag = nullptr;
  bool fUpdating = false;
};

// The dialog owned by aOwner on the font's tags; true on OK with the edited
// table in aTags.
bool ShowTagsDialog(QWidget* aOwner, TFontContainer& aFontContainer, TTagSettings& aTags);

}  // namespace vf
