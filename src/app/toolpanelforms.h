// Three tool panels of the main window over the active glyph window: the
// Transform panel (numeric position, size, scale, rotation and skew of the
// selection around a working point), the Background panel (the glyph
// window's background image) and the Find panel (glyph search in the active
// font window).
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "fontdata/fontdatatypes.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;

namespace vf {

class TActiveFormInfo;
class TControllerGlyph;
class TFrameFont;
class TSpTBXColorButton;

class TTransformFrame : public QWidget {
  Q_OBJECT
public:
  TTransformFrame(TActiveFormInfo& aInfo, QWidget* aParent);

  // Settings at creation and at close.
  void LoadSettings();
  void SaveSettings();
  // The refill of every refresh but the menu pass.
  void SetData();
  // The field that lost the focus (or got Enter) applies its change.
  void Commit(QLineEdit* aField);
  TWorkingPoint WorkingPoint() const;
  void SetWorkingPoint(TWorkingPoint aPoint);
  const TSelectionMetrics& Metrics() const { return fSelectionMetrics; }

  QLineEdit* edTransformPosX = nullptr;
  QLineEdit* edTransformPosY = nullptr;
  QLineEdit* edTransformSizeH = nullptr;
  QLineEdit* edTransformSizeV = nullptr;
  QLineEdit* edTransformScaleH = nullptr;
  QLineEdit* edTransformScaleV = nullptr;
  QLineEdit* edTransformRotate = nullptr;
  QLineEdit* edTransformSkewH = nullptr;
  QCheckBox* cbTransformLockAspectRatio = nullptr;
  QWidget* pnlPositionCorners = nullptr;
  // By the value of TWorkingPoint (0..8).
  QRadioButton* fCorners[9] = {};
  // The message of a field whose text is no expression.
  std::function<void(const std::string& aMessage)> OnError;
  // Reported after a change was applied (the main window refreshes).
  std::function<void()> OnApplied;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  TControllerGlyph* Controller() const;
  void ClearAll(bool aPositionToo);
  void LockChanged(QLineEdit* aField);
  bool ReadField(QLineEdit* aField, double& aValue);

  TActiveFormInfo& fInfo;
  TSelectionMetrics fSelectionMetrics;
  bool fLockUpdating = false;
  bool fFilling = false;
};

class TBackgroundFrame : public QWidget {
  Q_OBJECT
public:
  TBackgroundFrame(TActiveFormInfo& aInfo, QWidget* aParent);
  // Shows the active glyph window's background values.
  void SetData();
  void ChooseMonoColor(const QColor& aColor);
  void LoadFile(const std::string& aFileName);

  QCheckBox* cbBackgroundImageVisible = nullptr;
  QSpinBox* edBackgroundXPos = nullptr;
  QSpinBox* edBackgroundYPos = nullptr;
  QDoubleSpinBox* edBackgroundScale = nullptr;
  QCheckBox* cbBackgroundImageMono = nullptr;
  TSpTBXColorButton* btnBackgroundImageMonoColor = nullptr;
  QPushButton* btnBackgroundImageFromGlyph = nullptr;
  QPushButton* btnBackgroundImagePaste = nullptr;
  QPushButton* btnBackgroundImageLoad = nullptr;
  QPushButton* btnBackgroundImageConvertToContours = nullptr;
  // The picture dialog: the chosen file, empty for Cancel.
  std::function<std::string()> fChoosePicture;
  std::function<void()> OnChanged;
  // An image that could not be loaded, pasted or converted.
  std::function<void(const std::string& aMessage)> OnError;

private:
  TControllerGlyph* Controller() const;
  // Runs aWork on the window's controller; a raised error goes to OnError
  // and the shown values stay as they were.
  bool RunOnController(const std::function<void(TControllerGlyph&)>& aWork);
  TActiveFormInfo& fInfo;
  bool fFilling = false;
};

class TFindFrame : public QWidget {
  Q_OBJECT
public:
  TFindFrame(TActiveFormInfo& aInfo, QWidget* aParent);
  // aAction is a TSearchPerformAction (spaFindNext, spaFindPrevious, spaList).
  void Find(uint8_t aAction);
  void FocusSearchText();
  QStringList History() const;

  QComboBox* cbSearchText = nullptr;
  QPushButton* btnSearch = nullptr;
  QPushButton* btnSearcHelp = nullptr;
  QCheckBox* cbFindCaseSens = nullptr;
  QCheckBox* cbFindWholeWords = nullptr;
  QGroupBox* rgFindScope = nullptr;
  QRadioButton* rbFindGlobal = nullptr;
  QRadioButton* rbFindCategory = nullptr;
  QPushButton* btnSearchList = nullptr;
  // The overview's search (text, fields, action, scope, flags); unbound, the
  // panel steps through the glyphs of the font itself.
  std::function<void(TFrameFont& aFrame, const std::string& aText, uint8_t aFields, uint8_t aAction, uint8_t aScope,
                     uint8_t aFlags)>
      fFindInFont;
  std::function<void(int aHelpContext)> OnHelp;
  int SearchCount() const { return fSearchCount; }

private:
  void FindInOverview(TFrameFont& aFrame, const std::string& aText, uint8_t aFields, uint8_t aAction, uint8_t aFlags);
  TActiveFormInfo& fInfo;
  int fSearchCount = 0;
};

}  // namespace vf
