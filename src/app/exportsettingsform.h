// TExportSettingsForm: the export settings a project keeps for its desktop
// and web exports, the sections "options.ttf" and "options.woff" of its
// export-settings INI. Shown before a desktop or web export, or as the plain
// settings dialog. The caller creates it for the font's controller, calls
// Initialize with the style and shows it modally; OK writes the settings.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ui/baseform.h"

class QGridLayout;

namespace vf {

class TMemIniFileEx;
class TTrueTypeFontManager;
class TVellumforgeProject;

enum class TExportSettingsFormStyle : uint8_t { esfsExportFont, esfsExportWebfont, esfsSettings };

inline constexpr const char* kExportSectionDesktop = "options.ttf";
inline constexpr const char* kExportSectionWeb = "options.woff";

// The stored "instances" value of an "Export" list item and back.
int32_t ExportInstancesValue(int aListIndex);
int ExportInstancesListIndex(int32_t aValue);

class TExportSettingsForm : public TQSBaseForm {
  Q_OBJECT
public:
  // The controls of one page.
  struct TPage {
    QWidget* Page = nullptr;
    QGridLayout* Grid = nullptr;
    QLabel* lblExport = nullptr;
    QComboBox* cbInstances = nullptr;
    QLabel* lblVersion = nullptr;
    QComboBox* cbVersion = nullptr;  // web page only
    QComboBox* cbOutlineFmt = nullptr;
    QComboBox* cbComponents = nullptr;
    QComboBox* cbContours = nullptr;
    QComboBox* cbColor = nullptr;
    QComboBox* cbPsNames = nullptr;
    QComboBox* cbHinting = nullptr;
    QLabel* lblOpenContours = nullptr;
    QComboBox* cbOpenContours = nullptr;
    QLineEdit* edPath = nullptr;
    QToolButton* btnPath = nullptr;
    QComboBox* cbFiles = nullptr;
  };

  explicit TExportSettingsForm(TTrueTypeFontManager& aManager, QWidget* aOwner = nullptr);
  ~TExportSettingsForm() override;
  void Initialize(TExportSettingsFormStyle aStyle);
  TExportSettingsFormStyle Style() const { return fStyle; }

  // OK: writes every key of both sections, then, in an export style, closes
  // only when the page's output folder is usable.
  void OKClick();
  // The "..." button of a page's output folder.
  void SelectOutputFolder(TPage& aPage);
  // The "Subsets..." button: the subsets dialog on the font; its OK
  // replaces the font's variable-font definitions as one undo step.
  void EditSubsets();

  TPage fTTF;
  TPage fWOFF;
  QTabWidget* pcPages;
  QPushButton* btnSubsets;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 199;

private:
  void BuildPage(TPage& aPage, bool aWeb);
  void LoadPage(TPage& aPage, const char* aSection);
  void SavePage(const TPage& aPage, const char* aSection);
  void ApplyEnableStates();
  void ApplyPageEnableStates(TPage& aPage);

  TTrueTypeFontManager& fManager;
  TVellumforgeProject& fProject;
  TMemIniFileEx& fSettings;
  TExportSettingsFormStyle fStyle = TExportSettingsFormStyle::esfsSettings;
  bool fVariable = false;
  bool fUpdating = false;
};

}  // namespace vf
