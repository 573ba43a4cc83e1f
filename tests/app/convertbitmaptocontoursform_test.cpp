// "Import Raster Image" under the offscreen platform: PNG, JPEG and TIFF
// through Qt's image plugins and a picture from the clipboard, transparency
// on white; unreadable, truncated and oversized images refused with a clear
// message and nothing traced; vector files refused; the zoom box and its cap
// for large images; the preview 500 ms after a change; the stored defaults;
// the small-image warning; and grabs of both pages with the traced preview
// (VF_SHELL_GRAB_DIR).
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/convertbitmaptocontoursform.h"
#include "app/shellinterchangeformats.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "foundation/appsettings.h"
#include "interchange/programinterchangeformats.h"
#include "platform/qt/imagefiles.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// A tracer whose preview is a small grey bitmap; it keeps the options it
// was made with.
class TRecordingTracer : public TBitmapToContours {
public:
  // aSeen refers to the maker's field and is written while the tracer is being made, so a test can
  // still read the options after the tracer is gone.
  TRecordingTracer(TBitmap aBitmap, const TBitmapTraceOptions& aOptions, TBitmapTraceOptions& aSeen)
      : TBitmapToContours(std::move(aBitmap), aOptions) {
    aSeen = aOptions;
  }
  // The thread is stopped here, while fPreview and this class's overrides still exist. Left to the
  // base destructor, a running thread could call into a part already destroyed.
  ~TRecordingTracer() override { TerminateAndWait(); }
  void Perform() override {}
  // The picture ignores the source bitmap: sixteen opaque pixels of grey 0x80. That is 128, so
  // DarkPixels, which asks for less than 128, counts none of them. The reference stays good as
  // long as the tracer lives.
  const TBitmap& PreviewContours() override {
    fPreview.SetSize(4, 4);
    fPreview.Fill(0xFF808080u);
    return fPreview;
  }
  void ExecuteWithoutMultiThreadingEx() override {}

private:
  TBitmap fPreview;
};

// Stands in for the program's maker of tracers. Each tracer made overwrites fSeen, so a test reads
// the options of the latest preview and must wait for that preview first.
class TRecordingFormats : public TInterchangeFormats {
public:
  TBitmapTraceOptions fSeen;
  int fMade = 0;
  std::unique_ptr<TBitmapToContours> NewBitmapToContours(TBitmap aBitmap, const TBitmapTraceOptions& aOptions) override {
    ++fMade;
    return TThreadEx::New<TRecordingTracer>(std::move(aBitmap), aOptions, fSeen);
  }
};

// Black ink in a half-transparent frame: a grey rectangle on transparency.
QImage InkImage(int aWidth, int aHeight) {
  // A new QImage holds undefined pixels, so the fill must come before the painting. The ink covers
  // the middle half: at 40 x 30 it starts at (10, 7) and is 20 x 15 pixels, so (20, 15) is ink and
  // (1, 1) is transparent.
  QImage image(aWidth, aHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.fillRect(aWidth / 4, aHeight / 4, aWidth / 2, aHeight / 2, QColor(40, 40, 40));
  return image;
}

// Looks at the lowest colour byte alone, which is enough because the test pictures are grey and
// their channels are equal. Ink of 40 counts and white of 255 does not; an empty bitmap gives 0.
int64_t DarkPixels(const TBitmap& aBitmap) {
  int64_t count = 0;
  for (int32_t y = 0; y < aBitmap.Height(); ++y)
    for (int32_t x = 0; x < aBitmap.Width(); ++x) count += (aBitmap.Pixel(x, y) & 0xFF) < 128;
  return count;
}

// Polls aDone every 10 ms and lets Qt handle events between the polls, without which timers would
// not fire. A condition that already holds returns at once. Running out of time is not reported,
// so the caller has to check the outcome itself.
void WaitFor(const std::function<bool()>& aDone, int aMilliseconds = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMilliseconds);
  while (!aDone() && std::chrono::steady_clock::now() < end) QTest::qWait(10);
}

// Takes the highest byte first, as PNG stores its numbers: 100000 is 0x000186A0 and becomes the
// bytes 00 01 86 A0.
std::string BigEndian(uint32_t aValue) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(aValue >> shift & 0xFF);
  return bytes;
}

// Length, kind, data and checksum, in the order PNG wants. The length counts the data alone, while
// the checksum runs over kind and data together; an empty IEND thus has length 0 and the checksum
// of its four letters.
std::string PngChunk(const std::string& aKind, const std::string& aData) {
  const std::string body = aKind + aData;
  return BigEndian(static_cast<uint32_t>(aData.size())) + body +
         BigEndian(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A PNG whose header claims aWidth x aHeight, with a few bytes of data.
std::string PngHeader(uint32_t aWidth, uint32_t aHeight) {
  // The explicit lengths 5 and 8 keep the zero bytes, since a string made from the bare literal
  // would end at the first one. The checksums are right, so a reader can get as far as the claimed
  // size.
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", BigEndian(aWidth) + BigEndian(aHeight) + std::string("\x08\x02\x00\x00\x00", 5)) +
         PngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + PngChunk("IEND", "");
}

class RasterImport : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureShellApplication(); }
  // The settings are shared by the whole process and some tests leave them changed, so each test
  // starts by writing the values it relies on. The directory carries the test's name and is
  // emptied, so pictures from an earlier run cannot be picked up.
  void SetUp() override {
    fHome = ::testing::TempDir() + "rasterimport-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(fHome);
    fs::create_directories(fHome);
    test::UseShellHome(fHome);
    TAppSettings& s = AppSettings();
    s.ImportImageResize = 1.0;
    s.ImportImageErode = 0;
    s.ImportImageThreshold = 192;
    s.ImportImageSmoothFilter = 0;
    s.ImportImageImportMode = 0;
    s.WarnImportSmallImage = true;
    // The call hands back the maker installed before, which is kept until TearDown puts it in
    // place again. A test may install another maker in between, as long as it leaves fSaved alone.
    fSaved = SetInterchangeFormats(std::make_unique<TProgramInterchangeFormats>());
  }
  void TearDown() override { SetInterchangeFormats(std::move(fSaved)); }
  // The format is passed by name, so the file extension does not decide the coding. A failed save
  // marks the test as failed but still returns the path.
  std::string Save(const QImage& aImage, const std::string& aName, const char* aFormat) {
    const std::string path = fHome + "/" + aName;
    EXPECT_TRUE(aImage.save(QString::fromStdString(path), aFormat)) << aName;
    return path;
  }
  std::string fHome;
  std::unique_ptr<TInterchangeFormats> fSaved;
};

TEST_F(RasterImport, PicturesComeThroughTheImagePluginsOntoWhite) {
  const QImage ink = InkImage(40, 30);
  QImage opaque(ink.size(), QImage::Format_RGB32);  // JPEG holds no transparency
  opaque.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so the drawing is complete before
  // the picture is saved.
  QPainter(&opaque).drawImage(0, 0, ink);
  for (const auto& [name, format] : {std::pair{"ink.png", "PNG"}, std::pair{"ink.jpg", "JPEG"},
                                     std::pair{"ink.tif", "TIFF"}}) {
    const std::string path = Save(std::string(format) == "JPEG" ? opaque : ink, name, format);
    TBitmap bitmap;
    ASSERT_NO_THROW(LoadImageFileToBitmap(bitmap, path)) << name;
    EXPECT_EQ(bitmap.Width(), 40) << name;
    EXPECT_EQ(bitmap.Height(), 30) << name;
    // The bounds are loose because JPEG does not keep pixels exactly: white only has to stay near
    // 0xFFFFFF, and ink painted as 40 has to stay below 80. The mask drops the alpha byte.
    EXPECT_GE(bitmap.Pixel(1, 1) & 0xFFFFFF, 0xF0F0F0u) << name << ": transparency is white";
    EXPECT_LT(bitmap.Pixel(20, 15) & 0xFF, 80u) << name << ": the ink stays";
  }
  // The clipboard: a picture as Qt holds it, and PNG data only.
  QGuiApplication::clipboard()->setImage(ink);
  // The picture was set with its transparency, so a white corner shows that pasting flattens it as
  // loading from a file does. No lossy coding is involved, hence the exact value.
  TBitmap pasted;
  ASSERT_TRUE(PasteImageFromClipboard(pasted));
  EXPECT_EQ(pasted.Width(), 40);
  EXPECT_EQ(pasted.Pixel(0, 0), 0xFFFFFFFFu);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ink.save(&buffer, "PNG");
  // The clipboard takes ownership of the data object in setMimeData, so it must not be deleted
  // here. It offers PNG bytes and no ready picture, which makes the paste decode them.
  auto* data = new QMimeData;
  data->setData("image/png", png);
  QGuiApplication::clipboard()->setMimeData(data);
  TBitmap fromData;
  ASSERT_TRUE(PasteImageFromClipboard(fromData));
  EXPECT_EQ(fromData.Pixel(0, 0), 0xFFFFFFFFu) << "transparency on white";
  EXPECT_LT(fromData.Pixel(20, 15) & 0xFF, 80u);
  // Text replaces the picture on the clipboard. The paste then answers false instead of throwing,
  // and the bitmap stays empty.
  QGuiApplication::clipboard()->setText("no picture");
  TBitmap none;
  EXPECT_FALSE(PasteImageFromClipboard(none));
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(RasterImport, ImagesBelowTheCapAreReadPastQtsOwnAllocationLimit) {
  // 6000 x 6000 pixels, 137 MB as 32-bit pixels: under our cap, over what
  // the Qt reader allocates unless told.
  QImage page(6000, 6000, QImage::Format_Grayscale8);
  page.fill(255);
  // PNG is lossless and the picture is loaded at its own size, so the dark pixels can be compared
  // exactly: 300 x 200 is 60000. This shows that the contents arrived and not just the dimensions.
  QPainter(&page).fillRect(1000, 2000, 300, 200, Qt::black);
  const std::string path = Save(page, "page.png", "PNG");
  TBitmap bitmap;
  ASSERT_NO_THROW(LoadImageFileToBitmap(bitmap, path));
  EXPECT_EQ(bitmap.Width(), 6000);
  EXPECT_EQ(bitmap.Height(), 6000);
  EXPECT_EQ(DarkPixels(bitmap), 300 * 200);
}

TEST_F(RasterImport, BadImagesAreRefusedWithAClearMessageAndNothingIsTraced) {
  const std::string good = Save(InkImage(60, 40), "good.png", "PNG");
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Says is a part of the expected message, not the whole, because the message also holds the path
  // of the file.
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Says;
  };
  // Four ways to fail: half of a good file, a file of the right length with the wrong contents, a
  // sound header with an enormous size, and no bytes at all. The huge one must name its size,
  // which shows that its header was read.
  const TCase cases[] = {
      {"truncated.png", bytes.substr(0, bytes.size() / 2), "cannot be read"},
      {"corrupt.png", std::string(bytes.size(), '\x5a'), "cannot be read"},
      {"huge.png", PngHeader(100000, 100000), "is too large (100000 x 100000 pixels)"},
      {"empty.png", "", "cannot be read"},
  };
  TConvertBitmapToContoursForm form;
  form.Initialize();
  std::vector<std::string> errors, information;
  // The hooks take the place of message boxes, so the texts can be collected and no modal window
  // holds up the test.
  form.fShowError = [&](const std::string& aText) { errors.push_back(aText); };
  form.fInformation = [&](const std::string& aText) { information.push_back(aText); };
  for (const TCase& c : cases) {
    // The stream on the next line is a temporary, so the file is written out and closed before
    // LoadClick opens it.
    const std::string path = fHome + "/" + c.Name;
    { std::ofstream(path, std::ios::binary) << c.Bytes; }
    errors.clear();
    // The hook holds path by reference, and path lives for one round of the loop, so the hook is
    // set anew each time before LoadClick uses it.
    form.fChooseOpenFile = [&path](const std::string&, std::string& aFileName) {
      aFileName = path;
      return true;
    };
    form.LoadClick();
    // The checks below read errors[0], so a wrong count has to end the test here. The list was
    // cleared for this round, so the one message belongs to this file.
    ASSERT_EQ(errors.size(), 1u) << c.Name;
    EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.Says), std::string::npos) << errors[0];
    EXPECT_TRUE(form.SourceImage().IsEmpty()) << c.Name;
    EXPECT_FALSE(form.btnGenerate->isEnabled()) << c.Name << ": nothing to trace";
    // The shell's maker says the same to the controller.
    TShellInterchangeFormats formats;
    // The form turns the failure into a message, while this call lets it out as a FontException
    // for its caller to handle.
    TBitmap bitmap;
    EXPECT_THROW(formats.LoadImageFileToBitmap(bitmap, path), FontException) << c.Name;
  }
  // The extension is in capitals and the file is still recognised as a vector drawing.
  const std::string vector = fHome + "/drawing.SVG";
  { std::ofstream(vector) << "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"; }
  form.fChooseOpenFile = [&vector](const std::string&, std::string& aFileName) {
    aFileName = vector;
    return true;
  };
  form.LoadClick();
  // The notice comes through the information hook. A count of one also shows that the four
  // unreadable files sent nothing there.
  ASSERT_EQ(information.size(), 1u);
  EXPECT_EQ(information[0],
            "You can't load vector based images here. If you want to import a vector based image, do select Import "
            "from the Tools menu.");
}

TEST_F(RasterImport, LargeImagesAreCappedAndTheZoomBoxReadsPercentages) {
  TRecordingFormats* formats = nullptr;
  {
    auto owned = std::make_unique<TRecordingFormats>();
    // The plain pointer is taken before ownership moves to the registry. It stays valid until
    // TearDown installs the saved maker, so it must not be used after the test body.
    formats = owned.get();
    SetInterchangeFormats(std::move(owned));
  }
  // At the cap, 4000 x 3000 pixels grow to 8800 x 6600.
  EXPECT_DOUBLE_EQ(TConvertBitmapToContoursForm::ZoomCap(4000, 3000), 2.2);
  QImage large(4000, 3000, QImage::Format_RGB32);
  large.fill(Qt::white);
  const std::string path = Save(large, "large.png", "PNG");
  TConvertBitmapToContoursForm form;
  form.SetFilename(path);
  form.Initialize();
  WaitFor([&] { return !form.PreviewRunning(); });
  EXPECT_DOUBLE_EQ(formats->fSeen.fResize, 1.0);
  EXPECT_TRUE(form.lbResizeNote->text().isEmpty()) << "100% is used as chosen";
  // Setting the text does not apply it; ReadZoomText does. 400% is a valid entry although it
  // exceeds this picture's cap of 2.2: the entry is accepted, and the preview and the result use
  // 2.2 with a note beside the box.
  form.edZoomFactor->setEditText("400%");
  EXPECT_TRUE(form.ReadZoomText());
  EXPECT_TRUE(form.fPreviewTimer->isActive());
  // Called directly so that the test need not sit out the timer started by the new zoom.
  form.ComputePreview();
  WaitFor([&] { return !form.PreviewRunning(); });
  EXPECT_DOUBLE_EQ(form.UsedZoomFactor(), 2.2);
  EXPECT_DOUBLE_EQ(formats->fSeen.fResize, 2.2);
  EXPECT_EQ(form.lbResizeNote->text().toStdString(), "Too large; using 220%");
  EXPECT_DOUBLE_EQ(form.Choices().fUsedZoomFactor, 2.2);

  const QString before = form.edZoomFactor->currentText();
  // Unlike 400%, this entry is refused outright: ReadZoomText answers false and puts the earlier
  // text back, so the box never keeps a value that is not in use.
  form.edZoomFactor->setEditText("500%");
  EXPECT_FALSE(form.ReadZoomText());
  EXPECT_EQ(form.edZoomFactor->currentText(), before) << "refused: the previous text again";
  // The percent sign may be left out: 50 is read as 50% and gives the factor 0.5, not 50.
  form.edZoomFactor->setEditText("50");
  EXPECT_TRUE(form.ReadZoomText());
  EXPECT_DOUBLE_EQ(form.ActualZoomFactor(), 0.5);
}

TEST_F(RasterImport, ThePreviewFollowsAChangeAfterHalfASecond) {
  const std::string path = Save(InkImage(120, 90), "ink.png", "PNG");
  TConvertBitmapToContoursForm form;
  form.SetFilename(path);
  form.Initialize();
  // Both conditions are needed, since no preview is running before the first one starts either.
  // WaitFor gives up silently, so the next line checks for the picture again.
  WaitFor([&] { return !form.PreviewRunning() && !form.DestinationImage().IsEmpty(); });
  ASSERT_FALSE(form.DestinationImage().IsEmpty());
  EXPECT_TRUE(form.btnGenerate->isEnabled());
  const int64_t inked = DarkPixels(form.DestinationImage());
  EXPECT_GT(inked, 0);
  // The ink is painted with 40. It counts as ink under the threshold of 192 set in SetUp, but not
  // under 20, so the next preview should lose it.
  form.TrackBarThreshold->setValue(20);  // the grey ink is lighter than this
  EXPECT_EQ(form.nbThreshold->value(), 20);
  EXPECT_EQ(form.fPreviewTimer->interval(), 500);
  EXPECT_TRUE(form.fPreviewTimer->isActive());
  // Half the interval: long enough to catch a preview that starts at once, short enough to stay
  // clear of the 500 ms.
  QTest::qWait(250);
  EXPECT_EQ(DarkPixels(form.DestinationImage()), inked) << "not before 500 ms";
  // The timer has to be watched as well as the preview. Before it fires nothing is running, and
  // waiting for the preview alone would return too early with the old picture.
  WaitFor([&] { return !form.fPreviewTimer->isActive() && !form.PreviewRunning(); });
  EXPECT_LT(DarkPixels(form.DestinationImage()), inked / 10) << "the new threshold's preview";
}

TEST_F(RasterImport, DefaultsAreStoredWithTheBoxAndTheSmallImageWarningComesOnce) {
  const std::string path = Save(InkImage(150, 150), "small.png", "PNG");
  {
    TConvertBitmapToContoursForm form;
    form.SetFilename(path);
    form.Initialize();
    int warnings = 0;
    // The hook's answer tells whether to warn again, and false is stored in WarnImportSmallImage.
    form.fSmallImageWarning = [&](const std::string& aCaption, const std::string&) {
      EXPECT_EQ(aCaption, "Small image detected");
      ++warnings;
      return false;  // not again
    };
    EXPECT_TRUE(form.fSmallImageTimer->isActive());
    // Called directly instead of waiting for the timer that Initialize started.
    form.SmallImageCheck();
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(AppSettings().WarnImportSmallImage);
    form.SmallImageCheck();
    EXPECT_EQ(warnings, 1) << "switched off";
    // Switched on again so that the next check depends on the size alone. At 200% the 150 pixels
    // count as 300, which is enough to stay silent.
    AppSettings().WarnImportSmallImage = true;
    form.edZoomFactor->setEditText("200%");
    form.ReadZoomText();
    form.SmallImageCheck();
    EXPECT_EQ(warnings, 1) << "at 200% it is large enough";
    form.cbDilateErode->setCurrentIndex(1);
    form.nbErode->setValue(2);
    form.rbSmooth[2]->setChecked(true);
    // This box decides whether the choices become the new defaults, whichever way the dialog is
    // closed.
    form.cbDefault->setChecked(true);
    form.GenerateClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const TImageTracingChoices choices = form.Choices();
    EXPECT_EQ(choices.fErodeKind, 1);
    EXPECT_EQ(choices.fSmoothFilterIndex, 2);
    // The bitmap in the choices is the source at its own 150 pixels, not enlarged to 300; the zoom
    // factor travels beside it.
    EXPECT_EQ(choices.fBitmap.Width(), 150);
  }
  // One signed setting holds both controls: Dilate with 2 is stored as -2. The dialog opened below
  // splits it again into the word and the positive number.
  EXPECT_EQ(AppSettings().ImportImageErode, -2);
  EXPECT_EQ(AppSettings().ImportImageSmoothFilter, 2);
  EXPECT_DOUBLE_EQ(AppSettings().ImportImageResize, 2.0) << "the chosen factor";
  {
    TConvertBitmapToContoursForm form;
    form.Initialize();
    EXPECT_EQ(form.cbDilateErode->currentText().toStdString(), "Dilate");
    EXPECT_EQ(form.nbErode->value(), 2);
    EXPECT_TRUE(form.rbSmooth[2]->isChecked());
    form.TrackBarThreshold->setValue(100);
    form.reject();  // Cancel without the box stores nothing
  }
  EXPECT_EQ(AppSettings().ImportImageThreshold, 192);
  {
    TConvertBitmapToContoursForm form;
    form.Initialize();
    // The same change and the same Cancel as before, now with the box ticked, so the box alone
    // makes the difference.
    form.TrackBarThreshold->setValue(100);
    form.cbDefault->setChecked(true);
    form.reject();
  }
  EXPECT_EQ(AppSettings().ImportImageThreshold, 100) << "Cancel with the box stores too";
}

TEST_F(RasterImport, GrabsOfBothPages) {
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the dialog";
  // An empty answer means that there is no look to draw in this process, and the test ends here.
  const std::string look = test::RunForEveryLook();
  if (look.empty()) return;
  // No bus connection of this name is open, so the desktop's own colour scheme cannot interfere,
  // and the look is set by the next line.
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  // A letter with a grey edge, as a scan would have it.
  QImage letter(220, 240, QImage::Format_ARGB32);
  letter.fill(Qt::transparent);
  {
    // The block ends the painter before the picture is saved. Antialiasing gives the letter its
    // grey edge, on which the threshold and smoothing have something to work.
    QPainter painter(&letter);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(220);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(letter.rect(), Qt::AlignCenter, "g");
  }
  const std::string path = Save(letter, "letter.png", "PNG");
  TConvertBitmapToContoursForm form;
  form.show();
  form.SetFilename(path);
  form.Initialize();
  WaitFor([&] { return !form.PreviewRunning(); });
  // Lets pending layout and paint events run, so that the grab shows the finished page. The same
  // wait follows the change of page below.
  QTest::qWait(50);
  test::GrabForLook(form, QString::fromStdString("rasterimport-image-" + look));
  form.pcPages->setCurrentIndex(1);
  QTest::qWait(50);
  test::GrabForLook(form, QString::fromStdString("rasterimport-glyph-" + look));
  form.hide();
}

}  // namespace
}  // namespace vf
