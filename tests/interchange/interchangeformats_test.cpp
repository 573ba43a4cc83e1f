// The maker through which the font controller reaches the interchange
// formats: a format this build lacks fails with a clear message, a maker of
// fakes takes its place and gives it back, and the compiler messages of the
// source importers read as the controller shows them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "interchange/interchangeformats.h"
#include "support/fixtures.h"

namespace vf {
namespace {

TEST(InterchangeFormats, MissingFormatsSayTheyAreNotAvailable) {
  TFontContainer font;
  TMemoryStream stream;
  TOutlineContours contours;
  TBitmap bitmap;
  TImageTracingChoices choices;
  // This reference is to whichever maker is installed when the test runs, so the table holds only
  // while no other test leaves its own maker behind.
  TInterchangeFormats& formats = InterchangeFormats();
  const struct {
    const char* Message;
    std::function<void()> Call;
  } cases[] = {
      {"UFO import is not available.", [&] { formats.NewUFOImporterThread(font, "/x.ufo"); }},
      {"Designspace import is not available.", [&] { formats.NewDesignSpaceImporterThread(font, "/x.designspace"); }},
      {"Glyphs import is not available.", [&] { formats.NewGlyphsCompilerThread(font); }},
      {"UFO export is not available.", [&] { formats.NewUFOExportThread(font, "/out", nullptr, nullptr); }},
      {"Designspace export is not available.", [&] { formats.NewDesignspaceExportThread(font, "/out", nullptr); }},
      {"Glyphs export is not available.", [&] { formats.NewGlyphsExportThread(font, "/x.glyphs", nullptr); }},
      {"SVG import is not available.", [&] { formats.NewSVGConverter(); }},
      {"EPS import is not available.", [&] { formats.NewEPSDocument(); }},
      {"PDF import is not available.", [&] { formats.NewPSDocument(); }},
      {"GLIF import is not available.", [&] { formats.NewUFOImporter(font); }},
      {"PostScript import is not available.", [&] { formats.ContentStreamToContours(stream, contours, {}, false); }},
      {"Image tracing is not available.", [&] { formats.NewBitmapToContours(TBitmap(2, 2), {}); }},
      {"Image loading is not available.", [&] { formats.LoadImageFileToBitmap(bitmap, "/x.png"); }},
      {"The image-tracing dialog is not available.", [&] { formats.ExecuteImageTracingDialog("/x.png", choices); }},
  };
  // Each call is made twice, once for the type of the exception and once for its text, which is
  // why the table stores callables rather than results.
  for (const auto& c : cases) {
    EXPECT_THROW(c.Call(), EInterchangeNotAvailable) << c.Message;
    EXPECT_EQ(test::ExceptionMessage(c.Call), c.Message);
  }
}

// A UFO "import" that only names the folder in the font and says the outlines
// were cubic.
class TFakeUFOImporter : public TUFOImporterThread {
public:
  using TUFOImporterThread::TUFOImporterThread;
  // The body runs once the worker is started. The flag it sets is what the test looks at, false
  // before Start and true after the wait.
  void Perform() override {
    UpdateProgress("Reading " + fFolder, 50);
    fFontWasCFF = true;
  }
};

class TFakeFormats : public TInterchangeFormats {
public:
  // Only this maker method is overridden. The others keep the base class's behaviour, which is
  // what lets the test ask the fake for an SVG converter and still get the not-available error.
  std::unique_ptr<TUFOImporterThread> NewUFOImporterThread(TFontContainer& aFontContainer,
                                                           const std::string& aFolder) override {
    ++fMade;
    return TThreadEx::New<TFakeUFOImporter>(aFontContainer, aFolder);
  }
  // The count lives in the test, not in the fake, because the fake is handed over to
  // SetInterchangeFormats. The counter has to outlive the fake.
  int& fMade;
  explicit TFakeFormats(int& aMade) : fMade(aMade) {}
};

TEST(InterchangeFormats, AMakerOfFakesStandsInAndGivesWayAgain) {
  int made = 0;
  // Installing a maker hands back the one it replaces, so the caller owns the built-in maker from
  // here on.
  std::unique_ptr<TInterchangeFormats> builtIn = SetInterchangeFormats(std::make_unique<TFakeFormats>(made));
  ASSERT_NE(builtIn, nullptr);
  TFontContainer font;
  std::unique_ptr<TUFOImporterThread> worker = InterchangeFormats().NewUFOImporterThread(font, "/fonts/A.ufo");
  EXPECT_EQ(made, 1);
  // Comparing addresses shows that the worker works on the caller's font and not on a copy. The
  // font is declared before the worker, so it is destroyed after it.
  EXPECT_EQ(&worker->fFontContainer, &font);
  EXPECT_FALSE(worker->fFontWasCFF);
  worker->Start();
  // The state and the flag below are read only after the wait succeeds. An assertion stops the
  // test here if the worker is still running.
  ASSERT_TRUE(worker->WaitFor(10000));
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted);
  EXPECT_TRUE(worker->fFontWasCFF);
  // Formats the fake does not make are still missing.
  EXPECT_THROW(InterchangeFormats().NewSVGConverter(), EInterchangeNotAvailable);

  // Passing null takes the fake out and returns it. The next call throws and the count stays at 1,
  // so it no longer reaches the fake.
  const std::unique_ptr<TInterchangeFormats> fake = SetInterchangeFormats(nullptr);
  EXPECT_NE(dynamic_cast<TFakeFormats*>(fake.get()), nullptr);
  EXPECT_THROW(InterchangeFormats().NewUFOImporterThread(font, "/fonts/A.ufo"), EInterchangeNotAvailable);
  EXPECT_EQ(made, 1);
}

TEST(InterchangeFormats, CompilerMessagesWithAndWithoutAPosition) {
  EXPECT_EQ(CompilerMessageText(TCompilerMessageKind::cmkError, "Unknown glyph \"a.alt\"", 12, 7),
            "[Error] (12: 7): Unknown glyph \"a.alt\"");
  EXPECT_EQ(CompilerMessageText(TCompilerMessageKind::cmkWarning, "Missing master", 0, 0), "[Warning] : Missing master");
  EXPECT_EQ(CompilerMessageText(TCompilerMessageKind::cmkHint, "100%", 1, 0), "[Hint] (1: 0): 100%");
}

}  // namespace
}  // namespace vf
