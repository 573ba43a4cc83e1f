/*
 * Runs the dialog in which a raster image is chosen and the options for tracing it to contours are
 * set. An image from a file, a drop or the clipboard becomes fSource, and ComputePreview has a
 * worker thread trace it into fDest for display. Changes to threshold, filter, smoothing, zoom or
 * negative restart a single-shot timer, so a run of changes costs one preview. Initialize copies
 * the stored settings into the controls, StoreSettings writes them back, and Choices returns the
 * chosen values with fSource. Form members are used on the form's own thread; a worker gets only
 * the tracer and a shared result object.
 */
#include "app/convertbitmaptocontoursform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/appsettings.h"
#include "foundation/textconv.h"
#include "foundation/ui/guimetrics.h"
#include "platform/qt/imagefiles.h"

namespace vf {

namespace {

constexpr const char* kVectorRefused =
    "You can't load vector based images here. If you want to import a vector based image, do select Import from the "
    "Tools menu.";
constexpr const char* kSmallImageCaption = "Small image detected";
constexpr const char* kSmallImageText =
    "Tracing imported bitmaps usually works better with a larger source image, but if you don't have a larger source "
    "image, try the Resize option to increase the size of the bitmap used for tracing.";

// Goes by the extension alone, in lower case, so "Logo.SVG" counts as a vector file; the content
// is not read.
bool IsVectorFile(const std::string& aFileName) {
  const std::string extension = LowerCaseAscii(std::filesystem::path(aFileName).extension().string());
  for (const char* vector : {".svg", ".ai", ".pdf", ".eps", ".ps"})
    if (extension == vector) return true;
  return false;
}

// Copies row by row because QImage may pad its scan lines; the result owns its pixels and does not
// depend on aBitmap afterwards. The copy relies on four bytes per pixel on both sides.
QImage BitmapImage(const TBitmap& aBitmap) {
  QImage image(aBitmap.Width(), aBitmap.Height(), QImage::Format_ARGB32_Premultiplied);
  for (int32_t y = 0; y < aBitmap.Height(); ++y)
    std::copy_n(aBitmap.ScanLine(y), aBitmap.Width(), reinterpret_cast<uint32_t*>(image.scanLine(y)));
  return image;
}

// The id is what checkedId later returns, and it is stored in the settings as a number.
// Renumbering the buttons would change the meaning of values already saved.
QRadioButton* Radio(QWidget* aParent, const char* aCaption, QButtonGroup* aGroup, int aId) {
  auto* button = new QRadioButton(aCaption, aParent);
  aGroup->addButton(button, aId);
  return button;
}

}  // namespace

// Tries Qt's own conversion first, then the raw bytes of each image format on offer. Returns false
// after a beep when neither gives a usable picture.
bool PasteImageFromClipboard(TBitmap& aBitmap) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QImage image;
  if (data && data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull() && data) {
    // Picture data of a type Qt's clipboard does not turn into an image
    // itself; drawings (SVG) go through their own import.
    for (const QString& format : data->formats()) {
      // Formats are tried in the order the clipboard lists them; one that cannot be decoded
      // throws, is swallowed below, and the next gets its turn.
      if (!format.startsWith(QLatin1String("image/")) || format.contains(QLatin1String("svg"))) continue;
      try {
        LoadImageBytesToBitmap(aBitmap, data->data(format).toStdString(), "on the clipboard");
        return true;
      } catch (const EImageFileError&) {
      }
    }
  }
  // The product is taken in 64 bits because 50000 by 50000 pixels, 2.5 billion, would overflow a
  // 32-bit int.
  if (image.isNull() || int64_t{image.width()} * image.height() > kMaxImagePixels) {
    QApplication::beep();
    return false;
  }
  ImageOnWhiteToBitmap(image, aBitmap);
  return true;
}

// Builds both pages first, then the timers and connections, so that setting ranges and items here
// starts no preview. The values come later from Initialize. The file chooser and the message boxes
// are function members, which lets a caller replace them.
TConvertBitmapToContoursForm::TConvertBitmapToContoursForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("ConvertBitmapToContoursForm");
  setWindowTitle("Import Raster Image");
  pcPages = new QTabWidget(this);

  // --- the page "Image"
  auto* imagePage = new QWidget(pcPages);
  imagePage->setObjectName("tsImage");
  // Takes the label pointer by reference, so the call itself fills in imSource or imDest; the
  // frame around it is what gets returned for the layout.
  auto frameFor = [imagePage](QLabel*& aImage, const char* aName) {
    auto* frame = new QFrame(imagePage);
    frame->setFrameShape(QFrame::StyledPanel);
    aImage = new QLabel(frame);
    aImage->setObjectName(aName);
    aImage->setAlignment(Qt::AlignCenter);
    aImage->setMinimumSize(260, 220);
    aImage->setAutoFillBackground(true);
    QPalette palette = aImage->palette();
    palette.setColor(QPalette::Window, Qt::white);
    aImage->setPalette(palette);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(aImage);
    return frame;
  };
  QFrame* sourceFrame = frameFor(imSource, "imSource");
  QFrame* destFrame = frameFor(imDest, "imDest");
  // Both the frame and its label are watched, so a double click on the border or the margin opens
  // the file dialog too.
  sourceFrame->installEventFilter(this);
  imSource->installEventFilter(this);
  imSource->setContextMenuPolicy(Qt::CustomContextMenu);
  btnLoad = new QPushButton("&Load from File...", imagePage);
  auto* sourceColumn = new QVBoxLayout;
  sourceColumn->addWidget(new QLabel("Source image:", imagePage));
  sourceColumn->addWidget(sourceFrame, 1);
  sourceColumn->addWidget(btnLoad, 0, Qt::AlignLeft);
  auto* destColumn = new QVBoxLayout;
  destColumn->addWidget(new QLabel("Image used when generating contours:", imagePage));
  destColumn->addWidget(destFrame, 1);
  lbResizeNote = new QLabel(imagePage);
  lbResizeNote->setObjectName("lbResizeNote");
  destColumn->addWidget(lbResizeNote);
  auto* images = new QHBoxLayout;
  images->addLayout(sourceColumn, 1);
  images->addLayout(destColumn, 1);

  auto* threshold = new QGroupBox(" &Threshold ", imagePage);
  TrackBarThreshold = new QSlider(Qt::Horizontal, threshold);
  TrackBarThreshold->setRange(0, 255);
  nbThreshold = new QSpinBox(threshold);
  nbThreshold->setRange(0, 255);
  auto* thresholdLayout = new QHBoxLayout(threshold);
  thresholdLayout->addWidget(TrackBarThreshold, 1);
  thresholdLayout->addWidget(nbThreshold);

  auto* mode = new QGroupBox(" Import Mode ", imagePage);
  rgImportMode = new QButtonGroup(this);
  rbImportMode[0] = Radio(mode, "Trace", rgImportMode, 0);
  rbImportMode[1] = Radio(mode, "Pixels", rgImportMode, 1);
  auto* modeLayout = new QVBoxLayout(mode);
  for (QRadioButton* b : rbImportMode) modeLayout->addWidget(b);

  auto* smooth = new QGroupBox(" Smoothing ", imagePage);
  rgSmoothFilter = new QButtonGroup(this);
  const char* smoothNames[3] = {"None", "Smooth", "Super"};
  auto* smoothLayout = new QVBoxLayout(smooth);
  for (int i = 0; i < 3; ++i) smoothLayout->addWidget(rbSmooth[i] = Radio(smooth, smoothNames[i], rgSmoothFilter, i));

  auto* filter = new QGroupBox(" Filter ", imagePage);
  cbDilateErode = new QComboBox(filter);
  cbDilateErode->addItems({"No filter", "Dilate", "Erode"});
  nbErode = new QSpinBox(filter);
  nbErode->setRange(0, 10);
  auto* filterLayout = new QHBoxLayout(filter);
  filterLayout->addWidget(cbDilateErode, 1);
  filterLayout->addWidget(nbErode);

  auto* gbResize = new QGroupBox(" Resize ", imagePage);
  edZoomFactor = new QComboBox(gbResize);
  edZoomFactor->setEditable(true);
  edZoomFactor->setInsertPolicy(QComboBox::NoInsert);
  edZoomFactor->addItems({"400%", "300%", "200%", "100%", "80%", "60%", "50%", "25%"});
  // The filter sits on the inner line edit because that is the widget that receives the keys and
  // the focus, not the combo box around it.
  edZoomFactor->lineEdit()->installEventFilter(this);
  cbInvertBitmap = new QCheckBox("&Negative", imagePage);
  auto* resizeLayout = new QHBoxLayout(gbResize);
  resizeLayout->addWidget(edZoomFactor, 1);

  auto* settings = new QGridLayout;
  settings->addWidget(threshold, 0, 0, 1, 2);
  settings->addWidget(filter, 0, 2);
  settings->addWidget(mode, 1, 0);
  settings->addWidget(smooth, 1, 1);
  settings->addWidget(gbResize, 1, 2);
  settings->addWidget(cbInvertBitmap, 2, 0);
  auto* imageLayout = new QVBoxLayout(imagePage);
  imageLayout->addLayout(images, 1);
  imageLayout->addLayout(settings);
  pcPages->addTab(imagePage, "Image");

  // --- the page "Glyph"
  auto* glyphPage = new QWidget(pcPages);
  glyphPage->setObjectName("tsGlyph");
  auto* position = new QGroupBox(" Position ", glyphPage);
  rgOrigin = new QButtonGroup(this);
  auto* grid = new QGridLayout(position);
  const char* originNames[9] = {"rbLeftTop",    "rbMidTop",    "rbRightTop",    "rbLeftMid",   "rbMidMid",
                                "rbRightMid",   "rbLeftBottom", "rbMidBottom",  "rbRightBottom"};
  // The index runs row by row: k = 5 lands in row 1, column 2, which is rbRightMid. The same k is
  // the button's id, so names, grid places and stored origin must keep one order.
  for (int k = 0; k < 9; ++k) {
    rbOrigin[k] = Radio(position, "", rgOrigin, k);
    rbOrigin[k]->setObjectName(originNames[k]);
    grid->addWidget(rbOrigin[k], k / 3, k % 3, Qt::AlignCenter);
  }
  auto* size = new QGroupBox(" Size ", glyphPage);
  nbMultiplier = new QDoubleSpinBox(size);
  nbMultiplier->setDecimals(2);
  nbMultiplier->setRange(0.01, 1000);
  nbPosX = new QSpinBox(size);
  nbPosY = new QSpinBox(size);
  for (QSpinBox* b : {nbPosX, nbPosY}) b->setRange(-32768, 32767);
  auto* sizeLayout = new QFormLayout(size);
  sizeLayout->addRow("&Multiplier", nbMultiplier);
  sizeLayout->addRow("&X position", nbPosX);
  sizeLayout->addRow("&Y position", nbPosY);
  auto* bounding = new QGroupBox(" Bounding ", glyphPage);
  rgBounding = new QButtonGroup(this);
  rbBounding[0] = Radio(bounding, "Image", rgBounding, 0);
  rbBounding[1] = Radio(bounding, "Contours", rgBounding, 1);
  auto* boundingLayout = new QVBoxLayout(bounding);
  for (QRadioButton* b : rbBounding) boundingLayout->addWidget(b);
  auto* glyphLayout = new QGridLayout(glyphPage);
  glyphLayout->addWidget(position, 0, 0);
  glyphLayout->addWidget(size, 0, 1);
  glyphLayout->addWidget(bounding, 1, 0);
  glyphLayout->setRowStretch(2, 1);
  glyphLayout->setColumnStretch(2, 1);
  pcPages->addTab(glyphPage, "Glyph");

  cbDefault = new QCheckBox("Use as &default", this);
  btnHelp = new QPushButton("&Help", this);
  btnGenerate = new QPushButton("&Generate", this);
  btnGenerate->setDefault(true);
  // Stays disabled until the first preview has ended, well or badly; see PreviewFinished.
  btnGenerate->setEnabled(false);
  btnCancel = new QPushButton("&Cancel", this);
  // Push buttons in a dialog are auto-default, so one with the focus would take over Enter.
  // Switching that off leaves Enter to btnGenerate.
  for (QPushButton* b : {btnLoad, btnHelp, btnCancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbDefault);
  buttons->addStretch(1);
  buttons->addWidget(btnHelp);
  buttons->addWidget(btnGenerate);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcPages, 1);
  layout->addLayout(buttons);
  setAcceptDrops(true);

  fPreviewTimer = new QTimer(this);
  fPreviewTimer->setSingleShot(true);
  fPreviewTimer->setInterval(kPreviewDelayMs);
  connect(fPreviewTimer, &QTimer::timeout, this, [this] { ComputePreview(); });
  fSmallImageTimer = new QTimer(this);
  fSmallImageTimer->setSingleShot(true);
  fSmallImageTimer->setInterval(kSmallImageDelayMs);
  connect(fSmallImageTimer, &QTimer::timeout, this, [this] { SmallImageCheck(); });

  // Slider and spin box mirror each other, and the comparison ends the round trip once both agree.
  // Only the slider restarts the timer: a change in the spin box moves the slider and so arrives
  // here.
  connect(TrackBarThreshold, &QSlider::valueChanged, this, [this](int aValue) {
    if (nbThreshold->value() != aValue) nbThreshold->setValue(aValue);
    RestartPreviewTimer();
  });
  connect(nbThreshold, &QSpinBox::valueChanged, this, [this](int aValue) {
    if (TrackBarThreshold->value() != aValue) TrackBarThreshold->setValue(aValue);
  });
  connect(cbInvertBitmap, &QCheckBox::toggled, this, [this] { RestartPreviewTimer(); });
  connect(cbDilateErode, &QComboBox::currentIndexChanged, this, [this] { RestartPreviewTimer(); });
  connect(nbErode, &QSpinBox::valueChanged, this, [this] { RestartPreviewTimer(); });
  // idClicked reports clicks by the user, not setChecked, so Initialize can select a button
  // without asking for a preview.
  connect(rgSmoothFilter, &QButtonGroup::idClicked, this, [this] { RestartPreviewTimer(); });
  connect(edZoomFactor, &QComboBox::textActivated, this, [this] { ReadZoomText(); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { LoadClick(); });
  connect(imSource, &QWidget::customContextMenuRequested, this, [this](const QPoint& aAt) {
    QMenu menu(this);
    connect(menu.addAction("&Paste"), &QAction::triggered, this, [this] { PasteClick(); });
    menu.exec(imSource->mapToGlobal(aAt));
  });
  connect(btnGenerate, &QPushButton::clicked, this, [this] { GenerateClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

  // Returns false on cancel and leaves aFileName as it was. SVG is kept out of the picture filter,
  // but "All files" can still bring in a vector file, which is why LoadClick checks the name
  // again.
  fChooseOpenFile = [this](const std::string& aInitialDir, std::string& aFileName) {
    QFileDialog dialog(this, "Open", QString::fromStdString(aInitialDir));
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
      if (format != "svg" && format != "svgz") patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    dialog.setNameFilters({QStringLiteral("Pictures (%1)").arg(patterns.join(' ')), QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    aFileName = dialog.selectedFiles().first().toStdString();
    return true;
  };
  fInformation = [this](const std::string& aText) {
    MessageDlgLocalized(aText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, this);
  };
  fShowError = [this](const std::string& aText) {
    MessageDlgLocalized(aText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  };
  // The answer means "keep warning": it is false once the box is ticked, and SmallImageCheck
  // stores it as the new setting.
  fSmallImageWarning = [this](const std::string& aCaption, const std::string& aText) {
    auto box = CreateMessageDlgLocalized(aText, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, this);
    box->setWindowTitle(QString::fromStdString(aCaption));
    auto* again = new QCheckBox("Do not show this message again", box.get());
    box->setCheckBox(again);
    box->exec();
    return !again->isChecked();
  };
  ApplySystemFontToControl(this, 0);
  resize(760, 600);
}

// A QThread must not be destroyed while it runs, so closing the form waits for each preview still
// at work. The finished handlers are queued to this thread and cannot run during the loop, so the
// list does not change under the iteration.
TConvertBitmapToContoursForm::~TConvertBitmapToContoursForm() {
  fPreviewTimer->stop();
  fSmallImageTimer->stop();
  for (QThread* thread : fPreviewThreads) {
    thread->wait();
    delete thread;
  }
}

// A failed load throws through to the caller here, whereas LoadClick and DropFiles catch the
// exception and show its text.
void TConvertBitmapToContoursForm::SetFilename(const std::string& aFileName) {
  fFileName = aFileName;
  LoadFile(aFileName);
}

// Brings stored values into the range of the controls before using them, since several serve as
// array indexes: a smoothing filter of 7 selects button 2.
void TConvertBitmapToContoursForm::Initialize() {
  const TAppSettings& s = AppSettings();
  // A stored zoom of zero or less falls back to 1.0, that is 100%.
  fActualZoomFactor = s.ImportImageResize > 0 ? s.ImportImageResize : 1.0;
  ShowZoomFactor();
  const int32_t erode = s.ImportImageErode;
  // One signed number holds kind and amount: -3 becomes Dilate with 3, 3 becomes Erode with 3, and
  // 0 selects no filter. ErodeValue is the reverse.
  cbDilateErode->setCurrentIndex(erode == 0 ? 0 : erode < 0 ? 1 : 2);
  nbErode->setValue(std::abs(erode));
  TrackBarThreshold->setValue(std::clamp(s.ImportImageThreshold, 0, 255));
  nbThreshold->setValue(TrackBarThreshold->value());
  rbSmooth[std::clamp(s.ImportImageSmoothFilter, 0, 2)]->setChecked(true);
  rbImportMode[s.ImportImageImportMode == 1 ? 1 : 0]->setChecked(true);
  cbInvertBitmap->setChecked(s.ImportImageInvertBitmap);
  nbMultiplier->setValue(s.ImportImageMultiplier);
  nbPosX->setValue(s.ImportImageGlyphPositionX);
  nbPosY->setValue(s.ImportImageGlyphPositionY);
  rbOrigin[std::clamp(static_cast<int>(s.ImportImageBitmapPositionOrigin), 0, 8)]->setChecked(true);
  rbBounding[static_cast<int>(s.ImportImageBitmapPositionType) != 0 ? 1 : 0]->setChecked(true);
  // The settings themselves changed nothing the user must wait for.
  fPreviewTimer->stop();
  // With an image already loaded the preview starts at once instead of after the timer's delay.
  if (!fSource.IsEmpty()) ComputePreview();
}

// Gives the largest zoom whose result stays near kMaxScaledBytes at four bytes a pixel. Memory
// grows with the square of the zoom, hence the root. If the budget is three times the unscaled
// size, the root is 1.732 and the result 1.7, rounded to the nearest tenth. The leading 4.0 makes
// the whole product floating point, so large sizes do not overflow. Width and height must not be
// zero.
double TConvertBitmapToContoursForm::ZoomCap(int32_t aWidth, int32_t aHeight) {
  const double pixels = 4.0 * aWidth * aHeight;
  return std::nearbyint(10 * std::sqrt(kMaxScaledBytes / pixels)) / 10;
}

// fActualZoomFactor keeps the zoom that was asked for and only the returned value is capped, so a
// smaller image loaded later gets the full zoom again.
double TConvertBitmapToContoursForm::GetUsedZoomFactor() const {
  if (fSource.IsEmpty()) return fActualZoomFactor;
  return std::min(fActualZoomFactor, ZoomCap(fSource.Width(), fSource.Height()));
}

void TConvertBitmapToContoursForm::ShowZoomFactor() {
  const double percent = fActualZoomFactor * 100;
  // Two decimals normally, none from about ten times upwards: 1.5 is shown as 150 with two
  // decimals, in the form of the default locale.
  const QString text = QLocale().toString(percent, 'f', fActualZoomFactor > 9.99 ? 0 : 2) + QLatin1Char('%');
  edZoomFactor->setEditText(text);
}

// Reads the typed percentage, with or without the sign, in the default locale: "150%" sets the
// factor to 1.5. Text that is no number, or a value above 400, leaves the factor alone, and
// ShowZoomFactor puts the old text back. The result tells whether the input was taken.
bool TConvertBitmapToContoursForm::ReadZoomText() {
  QString text = edZoomFactor->currentText().trimmed();
  if (text.endsWith(QLatin1Char('%'))) text.chop(1);
  bool ok = false;
  double value = QLocale().toDouble(text.trimmed(), &ok);
  // Moves a failed conversion outside the accepted range, so one test covers both cases.
  if (!ok) value = -1;
  const bool accepted = value >= 0 && value <= 400;
  if (accepted) fActualZoomFactor = value / 100;
  ShowZoomFactor();
  RestartPreviewTimer();
  return accepted;
}

// Each call starts the delay afresh, so dragging the slider leads to one preview after it comes to
// rest.
void TConvertBitmapToContoursForm::RestartPreviewTimer() {
  fPreviewTimer->stop();
  fPreviewTimer->start();
}

// Dilate is passed as a negative amount and Erode as a positive one; without a filter the number
// in nbErode is ignored.
int32_t TConvertBitmapToContoursForm::ErodeValue() const {
  switch (cbDilateErode->currentIndex()) {
    case 1: return -nbErode->value();
    case 2: return nbErode->value();
    default: return 0;
  }
}

// Works in device pixels: a label of 260 by 220 on a screen with ratio 2 has room for 520 by 440.
// Larger images are shrunk in proportion, smaller ones are never enlarged.
void TConvertBitmapToContoursForm::ShowImage(QLabel* aLabel, const TBitmap& aBitmap) {
  if (aBitmap.IsEmpty()) {
    aLabel->clear();
    return;
  }
  const qreal ratio = devicePixelRatioF();
  const QSize room = aLabel->size() * ratio;
  QImage image = BitmapImage(aBitmap);
  if (image.width() > room.width() || image.height() > room.height())
    image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmap pixmap = QPixmap::fromImage(image);
  // Without the ratio the pixmap would be drawn at twice its intended size on a screen with ratio
  // 2.
  pixmap.setDevicePixelRatio(ratio);
  aLabel->setPixmap(pixmap);
}

// Reads the controls on the form's thread, builds the tracer there and leaves only the tracing to
// a worker. Stopping the timer first cancels a request that this run already answers. Without a
// source it just clears the note.
void TConvertBitmapToContoursForm::ComputePreview() {
  fPreviewTimer->stop();
  lbResizeNote->clear();
  if (fSource.IsEmpty()) return;
  TBitmapTraceOptions options;
  options.fResize = GetUsedZoomFactor();
  // A smaller value than asked for means the memory cap took effect, and the note tells the user
  // which zoom is really used.
  if (options.fResize < fActualZoomFactor)
    lbResizeNote->setText(QStringLiteral("Too large; using %1%").arg(std::lround(options.fResize * 100)));
  options.fErode = ErodeValue();
  options.fPixelTrace = rgImportMode->checkedId() == 1;
  // checkedId is -1 while no button is checked, which max turns into the first choice.
  options.fSmoothFilter = std::max(0, rgSmoothFilter->checkedId());
  options.fThreshold = TrackBarThreshold->value();
  options.fInvertBitmap = cbInvertBitmap->isChecked();
  std::shared_ptr<TBitmapToContours> tracer;
  try {
    tracer = InterchangeFormats().NewBitmapToContours(fSource, options);
  } catch (const std::exception&) {
    // A tracer that cannot be built counts as a failed preview, with the same halving of the zoom.
    PreviewFinished(false, {});
    return;
  }
  // The preview runs beside the dialog; only the latest one's result counts.
  const uint64_t generation = ++fPreviewGeneration;
  struct TResult {
    bool Ok = false;
    TBitmap Image;
  };
  // Shared by the worker and the finished handler, so it outlives whichever ends first. It needs
  // no lock because the handler reads it only after the thread has finished.
  auto result = std::make_shared<TResult>();
  // Captures no pointer to the form, so the worker cannot touch widgets or fSource. Every
  // exception is caught because one that left the thread function would end the program.
  QThread* thread = QThread::create([tracer, result] {
    try {
      result->Image = tracer->PreviewContours();
      result->Ok = true;
    } catch (...) {
      result->Ok = false;
    }
  });
  fPreviewThreads.push_back(thread);
  // With the form as context, the handler runs on the form's thread and not on the worker, so it
  // may change the list and the widgets.
  connect(thread, &QThread::finished, this, [this, thread, result, generation] {
    thread->wait();
    // The thread leaves the list before it is deleted; otherwise the destructor would wait for it
    // and delete it a second time.
    fPreviewThreads.erase(std::remove(fPreviewThreads.begin(), fPreviewThreads.end(), thread), fPreviewThreads.end());
    thread->deleteLater();
    if (generation == fPreviewGeneration) PreviewFinished(result->Ok, result->Image);
  });
  thread->start();
}

// A failure halves the requested zoom, from 4.0 to 2.0 and then 1.0 on repeated failures, and
// empties the preview. Generate is enabled in both cases, since Choices hands over fSource and not
// the preview image.
void TConvertBitmapToContoursForm::PreviewFinished(bool aOk, const TBitmap& aImage) {
  if (aOk) {
    fDest = aImage;
  } else {
    // The next preview tries a smaller image.
    fActualZoomFactor /= 2;
    fDest = TBitmap();
  }
  ShowImage(imDest, fDest);
  btnGenerate->setEnabled(true);
}

// A cancelled dialog or a refused vector file changes nothing. The folder is remembered before
// loading, so it is kept even when the file then turns out to be unreadable.
void TConvertBitmapToContoursForm::LoadClick() {
  std::string fileName;
  if (!fChooseOpenFile || !fChooseOpenFile(AppSettings().OpenDialogInitialDirImportImage, fileName)) return;
  if (IsVectorFile(fileName)) {
    if (fInformation) fInformation(kVectorRefused);
    return;
  }
  AppSettings().OpenDialogInitialDirImportImage = std::filesystem::path(fileName).parent_path().string();
  try {
    LoadFile(fileName);
  } catch (const std::exception& e) {
    if (fShowError) fShowError(e.what());
  }
}

// Loads into a local bitmap first: if that throws, fSource and both pictures stay as they were.
// Callers have to deal with the exception.
void TConvertBitmapToContoursForm::LoadFile(const std::string& aFileName) {
  TBitmap image;
  LoadImageFileToBitmap(image, aFileName);
  fSource = std::move(image);
  fDest = TBitmap();
  ShowImage(imSource, fSource);
  // fDest is empty here, so this clears the old preview instead of leaving it beside the new
  // source while the worker runs.
  ShowImage(imDest, fDest);
  fSmallImageTimer->start();
  ComputePreview();
}

// Only the first file is loaded; the others are ignored, and an empty list does nothing.
void TConvertBitmapToContoursForm::DropFiles(const std::vector<std::string>& aFileNames) {
  if (aFileNames.empty()) return;
  try {
    LoadFile(aFileNames.front());
  } catch (const std::exception& e) {
    if (fShowError) fShowError(e.what());
  }
}

void TConvertBitmapToContoursForm::PasteClick() {
  TBitmap image;
  // PasteImageFromClipboard has already beeped on failure, so the current image simply stays.
  if (!PasteImageFromClipboard(image)) return;
  fSource = std::move(image);
  ShowImage(imSource, fSource);
  ComputePreview();
}

// Warns when either side is below 200 pixels: 150 by 300 does, 200 by 200 does not. Pixel mode, a
// zoom already above 100% or a switched-off warning keep it quiet. The margin up to 1.01 absorbs
// rounding in the zoom factor.
void TConvertBitmapToContoursForm::SmallImageCheck() {
  if (rgImportMode->checkedId() == 1 || fSource.IsEmpty()) return;
  if (fSource.Width() >= 200 && fSource.Height() >= 200) return;
  if (GetUsedZoomFactor() > 1.01 || !AppSettings().WarnImportSmallImage) return;
  if (fSmallImageWarning) AppSettings().WarnImportSmallImage = fSmallImageWarning(kSmallImageCaption, kSmallImageText);
}

// Saves the requested zoom and not the capped one, so a single huge image does not lower the
// default for later ones. The method is const for the form but changes the global settings.
void TConvertBitmapToContoursForm::StoreSettings() const {
  TAppSettings& s = AppSettings();
  s.ImportImageResize = fActualZoomFactor;
  s.ImportImageErode = ErodeValue();
  s.ImportImageThreshold = nbThreshold->value();
  s.ImportImageSmoothFilter = std::max(0, rgSmoothFilter->checkedId());
  s.ImportImageImportMode = std::max(0, rgImportMode->checkedId());
  s.ImportImageInvertBitmap = cbInvertBitmap->isChecked();
  s.ImportImageMultiplier = nbMultiplier->value();
  s.ImportImageGlyphPositionX = nbPosX->value();
  s.ImportImageGlyphPositionY = nbPosY->value();
  s.ImportImageBitmapPositionOrigin = std::max(0, rgOrigin->checkedId());
  s.ImportImageBitmapPositionType = std::max(0, rgBounding->checkedId());
}

void TConvertBitmapToContoursForm::GenerateClick() {
  if (cbDefault->isChecked()) StoreSettings();
  accept();
}

// Overridden so that the default box counts on every way out that goes through reject, such as Esc
// in a QDialog, and not just on the Cancel button.
void TConvertBitmapToContoursForm::reject() {
  if (cbDefault->isChecked()) StoreSettings();
  TQSBaseForm::reject();
}

// Unlike StoreSettings, this gives the zoom after the cap and keeps filter kind and amount apart,
// without a sign. The bitmap is fSource as loaded, with none of the options applied to it.
TImageTracingChoices TConvertBitmapToContoursForm::Choices() const {
  TImageTracingChoices choices;
  choices.fUsedZoomFactor = GetUsedZoomFactor();
  choices.fErodeKind = cbDilateErode->currentIndex();
  choices.fErodeAmount = nbErode->value();
  choices.fThreshold = TrackBarThreshold->value();
  choices.fSmoothFilterIndex = std::max(0, rgSmoothFilter->checkedId());
  choices.fImportModeIndex = std::max(0, rgImportMode->checkedId());
  choices.fNegative = cbInvertBitmap->isChecked();
  choices.fMultiplier = nbMultiplier->value();
  choices.fPositionX = nbPosX->value();
  choices.fPositionY = nbPosY->value();
  choices.fOriginIndex = std::max(0, rgOrigin->checkedId());
  choices.fBoundingIndex = std::max(0, rgBounding->checkedId());
  choices.fBitmap = fSource;
  return choices;
}

// Accepts whatever is dragged in; which items are usable is decided in dropEvent.
void TConvertBitmapToContoursForm::dragEnterEvent(QDragEnterEvent* aEvent) {
  aEvent->setDropAction(Qt::CopyAction);
  aEvent->accept();
}

void TConvertBitmapToContoursForm::dragMoveEvent(QDragMoveEvent* aEvent) {
  aEvent->setDropAction(Qt::CopyAction);
  aEvent->accept();
}

void TConvertBitmapToContoursForm::dropEvent(QDropEvent* aEvent) {
  std::vector<std::string> files;
  // Links to remote addresses are skipped. If no local file remains, DropFiles gets an empty list
  // and returns.
  for (const QUrl& url : aEvent->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  aEvent->setDropAction(Qt::CopyAction);
  aEvent->accept();
  DropFiles(files);
}

// Handles the zoom text and the double click on the source picture; other events go on to the base
// class.
bool TConvertBitmapToContoursForm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == edZoomFactor->lineEdit()) {
    // Leaving the field applies the text too, and the event still continues so that the line edit
    // can finish its own focus handling.
    if (aEvent->type() == QEvent::FocusOut) ReadZoomText();
    if (aEvent->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(aEvent)->key();
      // An accepted Enter stops here, so it sets the zoom without also pressing the default button
      // Generate. A refused one is passed on.
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ReadZoomText()) return true;  // consumed
    }
  } else if (aEvent->type() == QEvent::MouseButtonDblClick && (aWatched == imSource || aWatched == imSource->parent())) {
    LoadClick();
    return true;
  }
  return TQSBaseForm::eventFilter(aWatched, aEvent);
}

}  // namespace vf
