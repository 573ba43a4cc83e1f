// TExternalsForm: the titles and locations of the three external programs
// of the Tools menu. Initialize fills the edits from the settings; Finalize
// stores them back without surrounding blanks.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <string>

#include "foundation/ui/baseform.h"

namespace vf {

// The settings fields of external aIndex (0 to 2): its title and location.
std::string* ExternalTitleSetting(int aIndex);
std::string* ExternalLocationSetting(int aIndex);

class TExternalsForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int kExternalCount = 3;

  explicit TExternalsForm(QWidget* aOwner = nullptr);
  void Initialize();
  void Finalize();
  // A chosen program: its path becomes the location, its file name without
  // folder and extension the title.
  void ProgramChosen(int aIndex, const QString& aFileName);

  QLineEdit* edTitle[kExternalCount];
  QLineEdit* edLocation[kExternalCount];
  QToolButton* sbLoad[kExternalCount];
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 236;

private:
  void sbLoadClick(int aIndex);
};

}  // namespace vf
