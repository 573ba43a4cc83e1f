// The raster tracer: the tracing cases (squares, lone pixels, inversion,
// thresholds, smoothing, growing and shrinking the ink, placement), its
// limits and failures, the worker's progress and Cancel, DejaVu Sans glyphs
// rendered by FreeType traced back onto themselves, and the command-line
// driver's trace command.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/rasteroracle.h"
#include "interchange/bitmaptocontours.h"
#include "interchange/programinterchangeformats.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "svgtesthelpers.h"
#include "vfpaths.h"
#ifdef VF_TEST_WITH_QT
#include "platform/qt/qtdrawing.h"
#endif

namespace vf {
namespace {

using test::ContoursText;

// Both colours are opaque: alpha is the top byte, followed by red, green and blue.
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// A picture of rows of '#' (black) and '.' (white), or grey digits 0..9
// (the colour 25 * digit + 20 in each channel, which reads as one grey
// level more: 4 as 121, 6 as 171).
TBitmap Picture(const std::vector<std::string>& aRows) {
  // The width comes from the first row, so the other rows must be at least as long or the loop
  // reads past their end. No rows at all give an empty bitmap.
  TBitmap b(static_cast<int32_t>(aRows.empty() ? 0 : aRows[0].size()), static_cast<int32_t>(aRows.size()));
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const char c = aRows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // Any character that is neither '#' nor a digit comes out as paper.
      uint32_t pixel = c == '#' ? kBlack : kWhite;
      if (c >= '0' && c <= '9') {
        const uint32_t g = 25 * static_cast<uint32_t>(c - '0') + 20;
        pixel = 0xFF000000u | g << 16 | g << 8 | g;
      }
      b.ScanLine(y)[x] = pixel;
    }
  return b;
}

// A white picture with black rectangles (left, top, width, height).
TBitmap Blocks(int32_t aWidth, int32_t aHeight, const std::vector<std::array<int32_t, 4>>& aBlocks,
               uint32_t aPaper = kWhite, uint32_t aInk = kBlack) {
  TBitmap b(aWidth, aHeight);
  b.Fill(aPaper);
  // The rectangles are not clipped and must lie inside the picture. They may overlap, since each
  // one writes the same ink.
  for (const auto& r : aBlocks)
    for (int32_t y = r[1]; y < r[1] + r[3]; ++y)
      for (int32_t x = r[0]; x < r[0] + r[2]; ++x) b.ScanLine(y)[x] = aInk;
  return b;
}

// Settings that keep pixel coordinates: x as it is, y = height - y.
TBitmapTraceOptions PixelOptions() {
  // Whatever is not set here keeps the default of the options, the glyph position and the resize
  // factor among them.
  TBitmapTraceOptions o;
  o.fThreshold = 128;
  // Without smoothing the edges stay on pixel borders, which lets the tests compare exact
  // coordinates.
  o.fSmoothFilter = 0;
  o.fMultiplier = 1;
  // The whole image is placed, not just its ink, so white margins count. In a picture 20 high, a
  // square whose top row is 5 has its upper edge at y = 20 - 5 = 15.
  o.fBitmapPositionOrigin = static_cast<int32_t>(TBitmapPositionOrigin::bpoLeftBottom);
  o.fBitmapPositionType = static_cast<int32_t>(TBitmapPositionType::bptImage);
  return o;
}

// The tracer comes back idle, so a test can still attach a progress handler or ask for the preview
// before starting it.
std::unique_ptr<TBitmapToContours> Tracer(TBitmap aBitmap, const TBitmapTraceOptions& aOptions) {
  return TProgramInterchangeFormats().NewBitmapToContours(std::move(aBitmap), aOptions);
}

// The tracer run on its worker, as the progress dialog runs it.
std::unique_ptr<TBitmapToContours> Traced(TBitmap aBitmap, const TBitmapTraceOptions& aOptions) {
  std::unique_ptr<TBitmapToContours> tracer = Tracer(std::move(aBitmap), aOptions);
  // The order matters: Init prepares the job before Start lets the worker go, and the contours and
  // the state may be read only after WaitFor, because until then the worker may still be writing
  // them.
  tracer->Init();
  tracer->Start();
  tracer->WaitFor();
  return tracer;
}

std::string TracedText(TBitmap aBitmap, const TBitmapTraceOptions& aOptions) {
  auto tracer = Traced(std::move(aBitmap), aOptions);
  // A failed job can leave no contours, which would look just like the right answer for a blank
  // picture. Checking the state keeps the two apart.
  EXPECT_EQ(tracer->FinishedState(), TProgressThreadState::tfCompleted) << tracer->FinishedText();
  return ContoursText(tracer->fContours);
}

class BitmapToContours : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite.
  static void SetUpTestSuite() {
#ifdef VF_TEST_WITH_QT
    InstallQtDrawing();
#endif
  }
};

TEST_F(BitmapToContours, TracingCases) {
  // Each case starts from the pixel settings and states only what it changes.
  auto with = [](auto aChange) {
    TBitmapTraceOptions o = PixelOptions();
    aChange(o);
    return o;
  };
  const TBitmapTraceOptions trace = PixelOptions();
  const TBitmapTraceOptions pixels = with([](TBitmapTraceOptions& o) { o.fPixelTrace = true; });
  // Ink outlines start at the top left and run clockwise with y upwards: a square in columns and
  // rows 5 to 14 of a 20 pixel picture gives 5,15 then 15,15 then 15,5 then 5,5. The edges lie on
  // pixel borders, hence 15 and not 14. The start point and direction are part of the expected
  // text.
  const struct {
    const char* What;
    TBitmap Image;
    TBitmapTraceOptions Options;
    const char* Contours;
  } cases[] = {
      {"a white image", Blocks(20, 20, {}), trace, ""},
      {"a black image", Blocks(20, 20, {{0, 0, 20, 20}}), trace, "[0,20 20,20 20,0 0,0]"},
      {"a 10 x 10 square", Blocks(20, 20, {{5, 5, 10, 10}}), trace, "[5,15 15,15 15,5 5,5]"},
      {"a square in pixel mode", Blocks(20, 20, {{5, 5, 10, 10}}), pixels, "[5,15 15,15 15,5 5,5]"},
      {"a large square", Blocks(20, 20, {{2, 2, 16, 16}}), trace, "[2,18 18,18 18,2 2,2]"},
      {"white on black, inverted", Blocks(20, 20, {{5, 5, 10, 10}}, kBlack, kWhite),
       with([](TBitmapTraceOptions& o) { o.fInvertBitmap = true; }), "[5,15 15,15 15,5 5,5]"},
      {"a lone pixel in trace mode", Blocks(20, 20, {{5, 5, 1, 1}}), trace, ""},
      {"a lone pixel in pixel mode", Blocks(20, 20, {{5, 5, 1, 1}}), pixels, "[5,15 6,15 6,14 5,14]"},
      {"pixels touching at a corner", Blocks(4, 4, {{0, 0, 1, 1}, {1, 1, 1, 1}}), pixels,
       "[0,4 1,4 1,3 0,3] [1,3 2,3 2,2 1,2]"},
      {"shapes on the last row and column", Blocks(10, 10, {{9, 0, 1, 10}, {0, 9, 5, 1}}), pixels,
       "[9,10 10,10 10,0 9,0] [0,1 5,1 5,0 0,0]"},
      {"a grown lone pixel", Blocks(20, 20, {{5, 5, 1, 1}}),
       with([](TBitmapTraceOptions& o) {
         // Growing by one turns pixel (5,5) into columns and rows 4 to 6. Its edges are then x = 4
         // and 7, and y = 20 - 4 = 16 and 20 - 7 = 13.
         o.fPixelTrace = true;
         o.fErode = 1;
       }),
       "[4,16 7,16 7,13 4,13]"},
      {"a lone pixel smoothed away", Blocks(20, 20, {{5, 5, 1, 1}}),
       with([](TBitmapTraceOptions& o) {
         // Pixel mode keeps a lone pixel, as an earlier case shows, so the empty result can only
         // come from the smoothing.
         o.fPixelTrace = true;
         o.fSmoothFilter = 1;
       }),
       ""},
      {"grey below the threshold is ink", Picture({"....", ".44.", ".44.", "...."}), pixels, "[1,3 3,3 3,1 1,1]"},
      {"grey above the threshold is paper", Picture({"....", ".66.", ".66.", "...."}), pixels, ""},
      // Inverted, grey below the threshold is paper and grey equal to it ink.
      {"inverted, grey equal to the threshold", Picture({"....", ".66.", ".66.", "...."}),
       with([](TBitmapTraceOptions& o) {
         // The digit 6 reads as 171, so at threshold 171 the grey counts as ink along with the
         // white around it, and the whole 4 x 4 picture becomes one outline.
         o.fPixelTrace = true;
         o.fInvertBitmap = true;
         o.fThreshold = 171;
       }),
       "[0,4 4,4 4,0 0,0]"},
      {"inverted, grey below the threshold", Picture({"....", ".66.", ".66.", "...."}),
       with([](TBitmapTraceOptions& o) {
         // One level higher the same grey falls below the threshold and becomes paper. The second
         // contour is that 2 x 2 hole, and it runs the other way round.
         o.fPixelTrace = true;
         o.fInvertBitmap = true;
         o.fThreshold = 172;
       }),
       "[0,4 4,4 4,0 0,0] [1,3 1,1 3,1 3,3]"},
      // The bottom edge of the image lands on 0 at the multiplier 4.
      {"the image's bottom left at the origin", Blocks(20, 20, {{5, 15, 10, 5}}),
       with([](TBitmapTraceOptions& o) { o.fMultiplier = 4; }), "[20,20 60,20 60,0 20,0]"},
      {"the contours' centre at the glyph position", Blocks(20, 20, {{5, 5, 10, 10}}),
       with([](TBitmapTraceOptions& o) {
         // Here the ink's own box is centred and the image's margins are ignored: a 10 x 10 square
         // round (100,200) reaches from 95 to 105 and from 195 to 205.
         o.fBitmapPositionType = static_cast<int32_t>(TBitmapPositionType::bptContours);
         o.fBitmapPositionOrigin = static_cast<int32_t>(TBitmapPositionOrigin::bpoMidMid);
         o.fGlyphPosition = {100, 200};
       }),
       "[95,205 105,205 105,195 95,195]"},
      {"the image's right top at the glyph position", Blocks(20, 20, {{5, 5, 10, 10}}),
       with([](TBitmapTraceOptions& o) {
         // The position is matched with the image's last pixel, 19, and not with its edge at 20.
         // The shift is 100 - 19 = 81 across and 200 - 19 = 181 up, which takes the corner 5,15 to
         // 86,196.
         o.fBitmapPositionOrigin = static_cast<int32_t>(TBitmapPositionOrigin::bpoRightTop);
         o.fGlyphPosition = {100, 200};
       }),
       "[86,196 96,196 96,186 86,186]"},
  };
  // The image is copied for each run, because the tracer takes its bitmap by value and the table
  // is const.
  for (const auto& c : cases) EXPECT_EQ(TracedText(c.Image, c.Options), c.Contours) << c.What;
}

TEST_F(BitmapToContours, TheHoleOfASquareRunsTheOtherWay) {
  TBitmap image = Blocks(20, 20, {{2, 2, 16, 16}});
  // The hole covers columns and rows 6 to 13, so its edges are x = 6 and 14, and y = 14 and 6. Its
  // contour goes down first where the outer one goes right, and this opposite direction is what
  // marks it as a hole.
  for (int32_t y = 6; y < 14; ++y)
    for (int32_t x = 6; x < 14; ++x) image.ScanLine(y)[x] = kWhite;
  EXPECT_EQ(TracedText(image, PixelOptions()), "[2,18 18,18 18,2 2,2] [6,14 6,6 14,6 14,14]");
}

TEST_F(BitmapToContours, ShrinkingTheInkFillsAOnePixelHole) {
  // The hole's pixel has no paper beside it and turns to ink; the ink around
  // it, beside paper, turns to paper.
  TBitmap image = Blocks(9, 9, {{1, 1, 7, 7}});
  image.ScanLine(4)[4] = kWhite;
  TBitmapTraceOptions o = PixelOptions();
  // The sign picks the filter: a positive value grows the ink and a negative one shrinks it.
  o.fErode = -1;
  auto tracer = Tracer(image, o);
  // The preview is computed on the calling thread, without starting the job. The reference points
  // into the tracer, so the tracer has to stay alive while the pixels are read.
  const TBitmap& preview = tracer->PreviewContours();
  ASSERT_EQ(preview.Width(), 9);
  EXPECT_EQ(preview.Pixel(4, 4), kBlack);
  // Diagonal neighbours count too: (3,3) and (5,5) touch the hole only at a corner and still turn
  // to paper. (1,1) is lost to the paper outside the square.
  for (const auto& [x, y] : {std::pair{3, 3}, {4, 3}, {5, 5}, {1, 1}}) EXPECT_EQ(preview.Pixel(x, y), kWhite) << x << "," << y;
  // The neighbours of (2,2) reach from (1,1) to (3,3) and are all ink, so it stays ink.
  EXPECT_EQ(preview.Pixel(2, 2), kBlack);
  EXPECT_EQ(preview.Pixel(0, 0), kWhite);
  // Without the filter the preview is the thresholded image.
  o.fErode = 0;
  // The first tracer worked on its own copy, so the picture here is still the unfiltered one.
  auto unfiltered = Tracer(image, o);
  EXPECT_EQ(unfiltered->PreviewContours().Pixel(4, 4), kWhite);
  EXPECT_EQ(unfiltered->PreviewContours().Pixel(1, 1), kBlack);
}

TEST_F(BitmapToContours, EmptyAndTinyImagesGiveNoContours) {
  // Three ways to have nothing to trace: a default bitmap, one with height but no width, and a
  // full picture whose 10 pixels shrink to a tenth of a pixel at the factor 0.01.
  for (const auto& [image, resize] : {std::pair{TBitmap(), 1.0}, {TBitmap(0, 5), 1.0}, {Blocks(10, 10, {{0, 0, 10, 10}}), 0.01}}) {
    TBitmapTraceOptions o = PixelOptions();
    o.fResize = resize;
    auto tracer = Traced(image, o);
    // Nothing to trace counts as success, not as an error.
    EXPECT_EQ(tracer->FinishedState(), TProgressThreadState::tfCompleted);
    EXPECT_EQ(tracer->fContours.Count(), 0);
    EXPECT_TRUE(tracer->PreviewContours().IsEmpty());
  }
}

TEST_F(BitmapToContours, ResizingScalesTheImageSmoothly) {
  TBitmapTraceOptions o = PixelOptions();
  // At twice the size the square's edges move from 5 and 15 to 10 and 30. Smooth scaling leaves
  // grey along them, so the threshold may shift an edge slightly; hence the tolerance of one pixel
  // below.
  o.fResize = 2;
  auto tracer = Traced(Blocks(20, 20, {{5, 5, 10, 10}}), o);
  ASSERT_EQ(tracer->FinishedState(), TProgressThreadState::tfCompleted) << tracer->FinishedText();
  ASSERT_EQ(tracer->fContours.Count(), 1);
  const TDoubleRect box = tracer->fContours.CalculateContourVisualBoundings();
  // The smaller and larger side are picked by value, so the test does not depend on which way
  // round the box stores them.
  EXPECT_NEAR(std::min(box.Left, box.Right), 10, 1);
  EXPECT_NEAR(std::max(box.Left, box.Right), 30, 1);
  EXPECT_NEAR(std::min(box.Top, box.Bottom), 10, 1);
  EXPECT_NEAR(std::max(box.Top, box.Bottom), 30, 1);
  EXPECT_EQ(tracer->PreviewContours().Width(), 40);
}

TEST_F(BitmapToContours, LimitsEndTheJobInTheErrorState) {
  // Past the pixel cap: refused before anything is allocated.
  TBitmapTraceOptions o = PixelOptions();
  // 100 pixels times 100 is 10000 a side, or 100 million pixels in all.
  o.fResize = 100;
  auto large = Traced(Blocks(100, 100, {}), o);
  EXPECT_EQ(large->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(large->FinishedText().find("The image is too large to trace at this size (10000 by 10000 pixels"),
            std::string::npos)
      << large->FinishedText();
  // Called directly, the preview throws to its caller; on the worker the same refusal ends up as
  // the error state and the finished text.
  EXPECT_THROW(Tracer(Blocks(100, 100, {}), o)->PreviewContours(), ETraceError);
  // More polygons than the cap (pixels that touch only at their corners):
  // the job fails with the message it reports, and no contours are kept.
  TBitmap checkers(1460, 1460);
  // Black pixels have only white ones beside them and meet other black ones at corners alone, so
  // 1460 x 1460 / 2 = 1065800 separate pieces of ink result.
  for (int32_t y = 0; y < checkers.Height(); ++y)
    for (int32_t x = 0; x < checkers.Width(); ++x) checkers.ScanLine(y)[x] = (x + y) % 2 ? kWhite : kBlack;
  // Only the latest title is kept, which is enough to show that the failure message is also the
  // final report.
  std::string lastTitle;
  auto tracer = Tracer(std::move(checkers), PixelOptions());
  tracer->SetOnProgress([&](TProgressThreadEx*, const std::string& aTitle, int) { lastTitle = aTitle; });
  tracer->Init();
  tracer->Start();
  tracer->WaitFor();
  EXPECT_EQ(tracer->FinishedState(), TProgressThreadState::tfError);
  EXPECT_EQ(tracer->FinishedText(), "Image is too complex. The operation is cancelled.");
  EXPECT_EQ(lastTitle, "Image is too complex. The operation is cancelled.");
  // Run without a worker there is no state to ask for, so the error reaches the caller as an
  // exception. The options still hold the resize factor of 100 from above.
  EXPECT_THROW(Tracer(Blocks(100, 100, {}), o)->ExecuteWithoutMultiThreadingEx(), ETraceError);
}

TEST_F(BitmapToContours, TheWorkerReportsProgressAndStopsOnCancel) {
  const TBitmap image = Blocks(200, 200, {{20, 20, 100, 60}, {40, 100, 120, 80}});
  // The handler fills this list while the job runs, so it must outlive the job and is read only
  // after WaitFor.
  std::vector<std::pair<std::string, int>> reports;
  auto tracer = Tracer(image, PixelOptions());
  // The handler is attached before the start; set later, it could miss the first reports.
  tracer->SetOnProgress([&](TProgressThreadEx*, const std::string& aTitle, int aPercentage) {
    reports.emplace_back(aTitle, aPercentage);
  });
  tracer->Init();
  tracer->Start();
  tracer->WaitFor();
  ASSERT_EQ(tracer->FinishedState(), TProgressThreadState::tfCompleted);
  // The worker passes on the moves of more than four points (or after 100 ms).
  ASSERT_FALSE(reports.empty());
  // Reports are thinned out, so the final step to 100 may be held back; 99 is accepted as the end.
  EXPECT_GE(reports.back().second, 99);
  // The titles are checked only for belonging to this list. A short step may pass without any
  // report, so demanding all of them would make the test depend on timing.
  const std::vector<std::string> steps = {"Start Generating",    "Analyze Image",     "Smooth Image",
                                          "Erode or Dilate",     "Retrieving Contours", "Clean up contours",
                                          "Calculate Glyph Coordinates"};
  for (const auto& [title, percentage] : reports)
    EXPECT_NE(std::find(steps.begin(), steps.end(), title), steps.end()) << title;
  // The percentage may stand still from one report to the next but must not fall back.
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].second, reports[i - 1].second);
  // The first block ends at row 80 and the second starts at row 100, so they stay two separate
  // contours.
  EXPECT_EQ(tracer->fContours.Count(), 2);
  // Cancel at the first report: the job ends aborted without placing anything.
  auto cancelled = Tracer(image, PixelOptions());
  // Abort is called from inside the progress handler, which therefore has to be allowed while the
  // job is running.
  cancelled->SetOnProgress([](TProgressThreadEx* aSender, const std::string&, int) { aSender->Abort(); });
  cancelled->Init();
  cancelled->Start();
  cancelled->WaitFor();
  // A cancelled job has a state of its own, so a caller can tell it from a failure and need not
  // show an error.
  EXPECT_EQ(cancelled->FinishedState(), TProgressThreadState::tfAbortedByUser);
  EXPECT_EQ(cancelled->fContours.Count(), 0);
}

// The traced contours (x, height - y in pixels) as a mask of the image's pixels,
// filled where a pixel's centre lies inside them.
test::TMask TracedMask(const TOutlineContours& aContours, int aWidth, int aHeight) {
  std::vector<const TContour*> refs;
  // These are borrowed pointers into aContours, valid only while it exists and is not changed.
  for (int32_t i = 0; i < aContours.Count(); ++i) refs.push_back(aContours[i]);
  // The helper rasterizes two sets of contours at once. The second set is empty here and its
  // raster is ignored.
  test::TRaster raster, unused;
  test::RasterizePair(refs, {}, raster, unused);
  test::TMask mask{aWidth, aHeight, std::vector<uint8_t>(static_cast<size_t>(aWidth) * aHeight)};
  for (int y = 0; y < raster.Height; ++y)
    for (int x = 0; x < raster.Width; ++x) {
      // Raster rows count upwards from Bottom and mask rows downwards from the top, so the row is
      // turned over: in a picture 8 high, the row from y = 0 to 1 is mask row 7.
      const int px = raster.Left + x, py = aHeight - 1 - (raster.Bottom + y);
      // The raster has its own bounds and may reach beyond the picture; cells outside are dropped
      // and not written past the mask.
      if (raster.At(x, y) && px >= 0 && py >= 0 && px < aWidth && py < aHeight)
        mask.Cells[static_cast<size_t>(py) * aWidth + px] = 1;
    }
  return mask;
}

// The '#' cells of rows of '#' and '.'.
test::TMask MaskOfRows(const std::vector<std::string>& aRows) {
  // At least one row is needed, since the width is read from the first.
  test::TMask mask{static_cast<int>(aRows[0].size()), static_cast<int>(aRows.size()), {}};
  // Cells are appended row after row, the layout TracedMask indexes as row * width + column. A row
  // of another length would shift everything after it.
  for (const std::string& row : aRows)
    for (const char c : row) mask.Cells.push_back(c == '#' ? 1 : 0);
  return mask;
}

TBitmap BitmapOfMask(const test::TMask& aMask) {
  // The result is pure black and white, so any middle threshold separates it the same way.
  TBitmap b(aMask.Width, aMask.Height);
  for (int y = 0; y < aMask.Height; ++y)
    for (int x = 0; x < aMask.Width; ++x) b.ScanLine(y)[x] = aMask.At(x, y) ? kBlack : kWhite;
  return b;
}

TEST_F(BitmapToContours, TracedContoursKeepTheirCornersAndNeverCross) {
  // Where ink and paper meet diagonally the boundary passes one corner twice;
  // the curves on either side once cut across each other there (two
  // contours of a noisy picture; one contour round the notch of a scanned
  // glyph). The bar's corner just before its contour's start point was once
  // left out, so the contour cut the bar's end off.
  const struct {
    const char* What;
    std::vector<std::string> Rows;
    std::vector<std::string> Traced;  // the pixels covered, when exact
  } cases[] = {
      {"two contours meeting at a corner",
       {"######", "##.##.", ".#....", ".####.", "..##.#", "###.##"},
       {}},
      {"a notch of a scanned glyph",
       {"###################.....", "####################....", "####################....",
        "#####################...", "######################..", "#######################.",
        "########################", "########################", "########################",
        "########################", "########################", "############.###########",
        "#############.##########", "############...#########", "############....########",
        "############....########", "############.....#######", "############......######",
        "############.......#####", "############........####", "############........####",
        "############.........###", "############..........##", "############...........#"},
       {}},
      // The lone pixel is too small to trace.
      {"a bar ending at the start point", {"#####", "....#", "..#.#", "..###", ".#..."},
       {"#####", "....#", "..#.#", "..###", "....."}},
  };
  for (const auto& c : cases) {
    const TBitmap picture = Picture(c.Rows);
    auto tracer = Traced(picture, PixelOptions());
    ASSERT_EQ(tracer->FinishedState(), TProgressThreadState::tfCompleted) << c.What;
    std::vector<const TContour*> refs;
    for (int32_t i = 0; i < tracer->fContours.Count(); ++i) refs.push_back(tracer->fContours[i]);
    // Crossings are tested apart from the coverage, because a small cut across a corner changes
    // too few pixels for the overlap to show it.
    EXPECT_EQ(test::CrossingEdges(refs), 0) << c.What << ": " << ContoursText(tracer->fContours);
    const test::TMask traced = TracedMask(tracer->fContours, picture.Width(), picture.Height());
    // A case without exact pixels is compared with its own picture.
    const test::TMask expected = MaskOfRows(c.Traced.empty() ? c.Rows : c.Traced);
    const double iou = test::MaskIoU(expected, traced, 0, 0, picture.Width(), picture.Height());
    // Traced curves may round off diagonal steps, so those pictures need to match only to nine
    // tenths. The bar has to match pixel for pixel, otherwise a shortened end could pass.
    if (c.Traced.empty())
      EXPECT_GE(iou, 0.9) << c.What;
    else
      EXPECT_EQ(iou, 1.0) << c.What << ": " << ContoursText(tracer->fContours);
  }
}

TEST_F(BitmapToContours, DejaVuGlyphsRenderedByFreeTypeTraceBackOntoThemselves) {
  // The font is a requirement of this test: without it the test fails and is not skipped.
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(font.empty());
  const test::TScratch scratch("traceglyphs");
  // The script receives the font, the size, an output directory and sixteen glyph names, and
  // prints one line for each glyph with the image file and its number of contours.
  const test::TProcessResult rendered =
      test::RunProcess({test::DebianPython(), test::FixturePath("trace_glyphs.py"), font, "600", scratch.fPath, "A",
                        "B", "O", "Q", "R", "S", "W", "a", "e", "g", "s", "eight", "at", "percent", "ampersand", "i"});
  ASSERT_EQ(rendered.ExitCode, 0) << rendered.Errors;
  const std::vector<std::string> lines = test::NonEmptyLines(rendered.Output);
  ASSERT_EQ(lines.size(), 16u);
  // The tracing dialog's defaults, with pixels for font units.
  TBitmapTraceOptions o = PixelOptions();
  // Stricter settings would not change the picture, which holds only black and white; the value
  // matters for staying with the settings users get.
  o.fThreshold = 192;
  for (const std::string& line : lines) {
    // The line is split at its first space, so the file's path must not contain one.
    const std::string file = line.substr(0, line.find(' '));
    const int contours = std::stoi(line.substr(line.find(' ') + 1));
    const test::TMask source = test::ReadImageMask(file, false);
    // An unreadable image would give an empty mask, and the comparisons below would then say
    // nothing.
    ASSERT_GT(source.Width, 0) << file;
    auto tracer = Traced(BitmapOfMask(source), o);
    ASSERT_EQ(tracer->FinishedState(), TProgressThreadState::tfCompleted) << file;
    // The count catches a small hole that is lost or a piece that is split, which could cost too
    // few pixels to pull the overlap under its limit.
    EXPECT_EQ(tracer->fContours.Count(), contours) << file;
    const test::TMask traced = TracedMask(tracer->fContours, source.Width, source.Height);
    // The overlap is the pixels both masks share divided by those either one covers, so missing
    // and surplus ink both lower it.
    EXPECT_GE(test::MaskIoU(source, traced, 0, 0, source.Width, source.Height), 0.99) << file;
  }
}

TEST_F(BitmapToContours, TheDriverTracesAnImageIntoAnSvgPath) {
  const test::TScratch scratch("tracedriver");
  const std::string image = scratch.fPath + "/square.pbm", svg = scratch.fPath + "/square.svg";
  // A 12 x 8 picture with a 4 x 4 square at (4, 2).
  std::string pbm = "P1\n12 8\n";
  // In the plain PBM format a 1 is a black pixel. The square fills columns 4 to 7 and rows 2 to 5.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) pbm += x >= 4 && x < 8 && y >= 2 && y < 6 ? "1 " : "0 ";
    pbm += "\n";
  }
  test::WriteFileText(image, pbm);
  const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  const test::TProcessResult traced = test::RunProcess({driver, "trace", image, svg});
  ASSERT_EQ(traced.ExitCode, 0) << traced.Errors;
  const std::string text = test::ReadFileText(svg);
  // The drawing keeps the picture's own size, one unit to a pixel.
  EXPECT_NE(text.find("viewBox=\"0 0 12 8\""), std::string::npos) << text;
  // In SVG y grows downwards like the picture's rows, so the square starts at 4,2 and reaches 8,6
  // with no turning over. The path goes back to its start point before it is closed.
  EXPECT_NE(text.find("d=\"M4 2L8 2L8 6L4 6L4 2Z\""), std::string::npos) << text;
  // Rendered by librsvg, the path covers the square.
  ASSERT_EQ(test::RsvgToPng(svg, svg + ".png").ExitCode, 0);
  const test::TMask drawn = test::ReadImageMask(svg + ".png", true), source = test::ReadImageMask(image, false);
  // The edges lie on whole units, so the rendering has no half-covered pixels and the match can be
  // exact.
  EXPECT_EQ(test::MaskIoU(drawn, source, 0, 0, 12, 8), 1.0);
  // A script can rely on the exit code: it is not zero for a missing image nor, below, for a file
  // that exists but holds no picture.
  EXPECT_NE(test::RunProcess({driver, "trace", scratch.fPath + "/missing.png", svg}).ExitCode, 0);
  test::WriteFileText(scratch.fPath + "/bad.png", "not an image");
  EXPECT_NE(test::RunProcess({driver, "trace", scratch.fPath + "/bad.png", svg}).ExitCode, 0);
}

}  // namespace
}  // namespace vf
