// TTransformForm: the "Transform Wizard". The user composes a transform
// script from the available steps (a tree by category), sets each step's
// parameters on its settings page, reorders, loads and saves scripts, and
// chooses the glyph range and, for a variable font, the layers. After OK the
// caller reads the script, the range and the target and runs the
// transformation worker; Finalize keeps the script as the current one
// ("CurrentTransformProgram.xml" in the settings folder), which the next
// dialog starts with.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/ui/baseform.h"
#include "tools/transformfeatures.h"

class QButtonGroup;

namespace vf {

class TFontContainer;

// The data object of a step node of the available-steps tree.
class TTransformFeature {
public:
  explicit TTransformFeature(TFeature aFeature) : Feature(aFeature) {}
  TFeature Feature;
};

// Nine radio buttons for the corners, the middles of the sides and the
// centre of a box, in TCornerKind order (row by row from the top left).
class TCornerPicker : public QWidget {
  Q_OBJECT
public:
  explicit TCornerPicker(QWidget* aParent = nullptr);
  TCornerKind Corner() const;
  void SetCorner(TCornerKind aCorner);
  QButtonGroup* Buttons() const { return fGroup; }

private:
  QButtonGroup* fGroup;
};

class TTransformForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int HelpContext = 235;
  static constexpr const char* kCurrentScriptFileName = "CurrentTransformProgram.xml";
  static constexpr const char* kScriptFilter = "Transform Script Files (*.xml)|*.xml";

  explicit TTransformForm(QWidget* aOwner = nullptr);
  ~TTransformForm() override;

  // Set by the caller before Initialize.
  int32_t SelectedGlyphListCount = 0;
  TFontContainer* fFontContainer = nullptr;

  // Prepares the range boxes, the tree and the buttons and loads the
  // current script when there is one (its errors are ignored).
  void Initialize();
  // Writes the script as the current one; errors are ignored.
  void Finalize();
  // The layer range: stVisibleLayers, stAllLayers or stActiveLayer.
  TSelectionTarget GetTarget() const;
  // "Selected" is chosen in the glyph range.
  bool UseRangeSelection() const { return cbRangeGlyphs->currentIndex() == 1; }
  // The script; owned by the dialog.
  TTransformProgram& TransformProgram() const { return *fTransformProgram; }
  // The current-script file in the settings folder; empty when there is no
  // settings folder.
  static std::string CurrentScriptFileName();

  // --- what the buttons do (public for tests)
  // Adds the step of the selected tree node (a step, not a category).
  void AddClick();
  void RemoveClick();
  void MoveUpClick();
  void MoveDownClick();
  void OpenClick();
  void SaveClick();
  void ClearClick();
  void OKClick();
  // Selects the list item (-1: none), storing the shown page into its step
  // first.
  void SelectItem(int aIndex);
  // Reads the script file (raising its error; the list is then empty).
  void LoadScript(const std::string& aFileName);
  // The first file is loaded, its error shown as the application shows
  // errors.
  void DropFiles(const std::vector<std::string>& aFileNames);
  // The validate buttons of the code-point and glyph-name pages.
  void ValidateCodepoints(QLineEdit* aEdit);
  void ValidateOverrideRangeGlyphNames();
  void ValidateInsertGlyphNames();

  TBaseTransformFeature* ActiveTransformFeature() const { return fActiveTransformFeature; }
  int ListBoxIndex() const { return fListBoxIndex; }
  // The tree node of a step kind (nullptr for kinds not offered).
  QTreeWidgetItem* FeatureNode(TFeature aFeature) const;
  // The settings page shown for a step kind ("None" page for fNone).
  QWidget* SettingsPage(TFeature aFeature) const;

  // --- hooks; tests replace them
  // The open and save dialogs: filter, default extension, initial folder,
  // the file name in and out.
  std::function<bool(const std::string& aInitialDir, std::string& aFileName)> fChooseOpenFile;
  std::function<bool(const std::string& aInitialDir, std::string& aFileName)> fChooseSaveFile;
  // A confirmation with Yes and No.
  std::function<bool(const std::string& aQuestion)> fConfirm;
  // Information and error messages.
  std::function<void(const std::string& aText)> fInformation;
  std::function<void(const std::string& aText)> fShowError;

  // --- controls
  QGroupBox* gbCompose;
  QTreeWidget* tvAvailableFeatures;
  QLabel* lbScript;
  QListWidget* lbProgram;
  QToolButton* btnAdd;
  QToolButton* btnRemove;
  QToolButton* btnMoveUp;
  QToolButton* btnMoveDown;
  QToolButton* btnOpen;
  QToolButton* btnSave;
  QToolButton* btnClear;
  QStackedWidget* pcFeatureSettings;
  QGroupBox* gbRange;
  QLabel* lbRangeGlyphs;
  QComboBox* cbRangeGlyphs;
  QLabel* lbRangeLayers;
  QComboBox* cbRangeLayers;
  QPushButton* btnHelp;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // Position
  QSpinBox* sePositionHorizontal;
  QSpinBox* sePositionVertical;
  TCornerPicker* cpPositionCorner;
  QComboBox* cbPositionCoverage;
  // Move
  QSpinBox* seMoveHorizontal;
  QSpinBox* seMoveVertical;
  // Rotate
  QDoubleSpinBox* seRotateAngle;
  QComboBox* cbRotateAround;
  TCornerPicker* cpRotateCorner;
  QWidget* pnRotateFixed;
  QSpinBox* seRotateX;
  QSpinBox* seRotateY;
  // Scale
  QDoubleSpinBox* seScaleHorizontal;
  QDoubleSpinBox* seScaleVertical;
  QComboBox* cbScaleAround;
  TCornerPicker* cpScaleCorner;
  QWidget* pnScaleFixed;
  QSpinBox* seScaleX;
  QSpinBox* seScaleY;
  QCheckBox* cbScalePreserveBearings;
  // Mirror
  QCheckBox* cbMirrorHorizontal;
  QCheckBox* cbMirrorVertical;
  QCheckBox* cbMirrorPreserveBearings;
  // Skew
  QDoubleSpinBox* seSkewHorizontal;
  QDoubleSpinBox* seSkewVertical;
  QComboBox* cbSkewAround;
  TCornerPicker* cpSkewCorner;
  QWidget* pnSkewFixed;
  QSpinBox* seSkewX;
  QSpinBox* seSkewY;
  // On/off curve
  QCheckBox* cbOnCurve;
  // Width
  QComboBox* cbWidthType;
  QDoubleSpinBox* seWidthValue;
  QComboBox* cbWidthAdjust;
  // Bearings
  QComboBox* cbLeftSideType;
  QSpinBox* seLeftSideValue;
  QComboBox* cbRightSideType;
  QSpinBox* seRightSideValue;
  // Italic
  QDoubleSpinBox* seItalicAngle;
  QCheckBox* cbItalicUpdateMetrics;
  QCheckBox* cbItalicPreserveBearings;
  // Bold, thin, hollow (by step kind)
  struct TThicknessPage {
    QSpinBox* Horizontal = nullptr;
    QSpinBox* Vertical = nullptr;
    QCheckBox* PreserveBearings = nullptr;
    QCheckBox* UpdateMetrics = nullptr;  // bold only; hidden
  };
  TThicknessPage fBold, fThin, fHollow;
  // Random point movement
  QComboBox* cbRandomMoveType;
  QSpinBox* seRandomMaxHorizontal;
  QSpinBox* seRandomMaxVertical;
  // Complete composites
  QComboBox* cbCompositesMechanism;
  // Insert glyphs
  QPlainTextEdit* meInsertGlyphNames;
  QCheckBox* cbInsertGlyphRanges;
  // Insert characters
  QLineEdit* edInsertCharacters;
  QCheckBox* cbInsertOverrideRange;
  // Override range by code points, by glyph names
  QLineEdit* edRangeCharacters;
  QPlainTextEdit* meRangeGlyphNames;
  // Comments
  QPlainTextEdit* meComments;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  struct TSettingsPage {
    QWidget* Page = nullptr;
    std::function<void(TBaseTransformFeature&)> Fill;
    std::function<void(TBaseTransformFeature&)> Store;
  };
  void BuildTree();
  void BuildPages();
  int AddPage(QWidget* aPage, std::function<void(TBaseTransformFeature&)> aFill,
              std::function<void(TBaseTransformFeature&)> aStore);
  void UpdateButtons();
  // The shown page's controls into the active step, and its summary into
  // the list item.
  void StoreActivePage();
  void ShowFeature(TBaseTransformFeature* aFeature);
  void ApplyRules();
  void FillList();
  void SetScriptLabel(const std::string& aFileName);
  // Loads without touching the labels.
  void LoadScriptFile(const std::string& aFileName);
  void SaveScriptTo(const std::string& aFileName);

  TBaseTransformFeature* fActiveTransformFeature = nullptr;
  int fListBoxIndex = -1;
  std::unique_ptr<TTransformProgram> fTransformProgram;
  std::vector<std::unique_ptr<TTransformFeature>> fTreeFeatures;
  std::map<TFeature, QTreeWidgetItem*> fNodes;
  std::vector<TSettingsPage> fPages;
  std::map<TFeature, int> fPageOf;
  int fNonePage = 0;
  int fNoSettingsPage = 0;
  std::string fSaveFileName;  // the save dialog's file name
  bool fShowing = false;      // a page is being filled: no rules or stores
};

}  // namespace vf
