// TConvertBitmapToContoursForm: "Import Raster Image". It shows the source
// image and, beside it, the black-and-white image the raster tracer will
// trace, computed again 500 ms after the last change of a setting that
// affects it (threshold, negative, erode or dilate, smoothing, zoom). The
// preview is computed off the main thread, so a large image never freezes
// the dialog; a newer change makes an older preview's result void. The zoom
// factor is capped for large images ("Too large; using 220%"). After
// Generate the caller reads the choices and traces the source image.
//
// PasteImageFromClipboard and the image loader of the platform bring the
// pictures in, drawn onto white.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/baseform.h"
#include "interchange/interchangeformats.h"
#include "platform/drawing.h"

class QButtonGroup;
class QThread;

namespace vf {

// The clipboard's picture (any format a picture can take, image/* data
// included) onto white; false, with a beep, when there is none.
bool PasteImageFromClipboard(TBitmap& aBitmap);

class TConvertBitmapToContoursForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int HelpContext = 184;
  static constexpr int kPreviewDelayMs = 500;
  static constexpr int kSmallImageDelayMs = 1000;
  // The largest scaled image the cap allows, in bytes of 32-bit pixels.
  static constexpr double kMaxScaledBytes = 230686720;

  explicit TConvertBitmapToContoursForm(QWidget* aOwner = nullptr);
  ~TConvertBitmapToContoursForm() override;

  // Stores the name and loads that file.
  void SetFilename(const std::string& aFileName);
  // The controls from the settings.
  void Initialize();
  void Finalize() {}
  // The zoom factor, capped for large images.
  double GetUsedZoomFactor() const;
  double UsedZoomFactor() const { return GetUsedZoomFactor(); }
  double ActualZoomFactor() const { return fActualZoomFactor; }
  // The cap for an image of aWidth x aHeight: round(10 sqrt(230686720 /
  // (4 w h))) / 10, halves to even.
  static double ZoomCap(int32_t aWidth, int32_t aHeight);
  // The choices as the caller reads them after Generate.
  TImageTracingChoices Choices() const;
  const TBitmap& SourceImage() const { return fSource; }
  const TBitmap& DestinationImage() const { return fDest; }

  // --- what the controls do (public for tests)
  // The open-picture dialog, then the file (vector files refused).
  void LoadClick();
  // Loads the file into the source image (errors raise), schedules the
  // small-image check and computes the preview.
  void LoadFile(const std::string& aFileName);
  // The first file; errors go to the application's error display.
  void DropFiles(const std::vector<std::string>& aFileNames);
  void PasteClick();
  // Reads the zoom box's text; false when it was refused.
  bool ReadZoomText();
  void RestartPreviewTimer();
  // Starts the preview now (the timer's job).
  void ComputePreview();
  // A preview runs.
  bool PreviewRunning() const { return !fPreviewThreads.empty(); }
  void SmallImageCheck();
  void GenerateClick();
  // Stores every choice in the settings ("Use as default").
  void StoreSettings() const;

  // --- hooks; tests replace them
  std::function<bool(const std::string& aInitialDir, std::string& aFileName)> fChooseOpenFile;
  std::function<void(const std::string& aText)> fInformation;
  std::function<void(const std::string& aText)> fShowError;
  // The small-image warning; false when it is not to be shown again.
  std::function<bool(const std::string& aCaption, const std::string& aText)> fSmallImageWarning;

  QTabWidget* pcPages;
  QLabel* imSource;
  QLabel* imDest;
  QPushButton* btnLoad;
  QComboBox* edZoomFactor;
  QLabel* lbResizeNote;
  QComboBox* cbDilateErode;
  QSpinBox* nbErode;
  QSlider* TrackBarThreshold;
  QSpinBox* nbThreshold;
  QRadioButton* rbSmooth[3];  // None, Smooth, Super
  QButtonGroup* rgSmoothFilter;
  QRadioButton* rbImportMode[2];  // Trace, Pixels
  QButtonGroup* rgImportMode;
  QCheckBox* cbInvertBitmap;
  QDoubleSpinBox* nbMultiplier;
  QSpinBox* nbPosX;
  QSpinBox* nbPosY;
  QRadioButton* rbOrigin[9];  // rbLeftTop .. rbRightBottom
  QButtonGroup* rgOrigin;
  QRadioButton* rbBounding[2];  // Image, Contours
  QButtonGroup* rgBounding;
  QCheckBox* cbDefault;
  QPushButton* btnHelp;
  QPushButton* btnGenerate;
  QPushButton* btnCancel;
  QTimer* fPreviewTimer;
  QTimer* fSmallImageTimer;

  // Cancel and Escape; with "Use as default" the choices are stored.
  void reject() override;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dragMoveEvent(QDragMoveEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;

private:
  void ShowZoomFactor();
  void ShowImage(QLabel* aLabel, const TBitmap& aBitmap);
  void PreviewFinished(bool aOk, const TBitmap& aImage);
  int32_t ErodeValue() const;

  std::string fFileName;
  double fActualZoomFactor = 1.0;
  TBitmap fSource;
  TBitmap fDest;
  uint64_t fPreviewGeneration = 0;
  std::vector<QThread*> fPreviewThreads;
};

}  // namespace vf
