// The font controller's hand-overs to the font tools: each one this build
// lacks fails with a clear message, and tools put in place stand in until
// they are taken away.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "tools/fonttools.h"
#include "tools/opticalmetrics.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// Checks both states of the tools behind FontTools(): with nothing put in place the calls tried
// here throw EFontToolNotAvailable, each with its own message, and a recording subclass takes the
// calls until null is set. The tools are shared by the whole process, so the second test must take
// its recorder away again, or it would stay behind with a reference to a dead log.
TEST(FontTools, MissingToolsSayTheyAreNotAvailable) {
  TFontTools& tools = FontTools();
  const struct {
    const char* Message;
    std::function<void()> Call;
  } cases[] = {
      {"Adding a font for testing is not available.", [&] { tools.AddFontResource("/tmp/x.ttf"); }},
      {"Removing a test font is not available.", [&] { tools.RemoveFontResource("/tmp/x.ttf"); }},
      {"The font test window is not available.", [&] { tools.ShowFontTestForm("Test", "Test", false); }},
      {"The font installation wizard is not available.",
       [&] { tools.ShowFontInstallWizard(nullptr); }},
      {"The optical metrics engine is not available.",
       [&] {
         TFontContainer font;
         tools.NewOpticalMetrics(font, nullptr);
       }},
  };
  // Each call runs twice, once for the exception type and once for the text, so a call in the
  // table must be repeatable.
  for (const auto& c : cases) {
    EXPECT_THROW(c.Call(), EFontToolNotAvailable) << c.Message;
    EXPECT_EQ(test::ExceptionMessage(c.Call), c.Message);
  }
}

// Records what the controller hands over.
class TRecordingTools : public TFontTools {
public:
  explicit TRecordingTools(std::vector<std::string>& aLog) : fLog(aLog) {}
  void AddFontResource(const std::string& aFileName) override { fLog.push_back("add " + aFileName); }
  void RemoveFontResource(const std::string& aFileName) override { fLog.push_back("remove " + aFileName); }
  void ShowFontTestForm(const std::string& aCaption, const std::string& aFontName, bool aColor) override {
    fLog.push_back("test " + aCaption + "/" + aFontName + (aColor ? " colour" : ""));
  }
  // Refers to the test's vector, which must outlive the tools; this way the log can still be read
  // after they are gone.
  std::vector<std::string>& fLog;
};

TEST(FontTools, ToolsPutInPlaceStandInUntilTakenAway) {
  std::vector<std::string> log;
  const std::unique_ptr<TFontTools> builtIn = SetFontTools(std::make_unique<TRecordingTools>(log));
  ASSERT_NE(builtIn, nullptr);
  FontTools().AddFontResource("/run/t/a.ttf");
  FontTools().ShowFontTestForm("Sample Sans", "Sample Sans", true);
  FontTools().RemoveFontResource("/run/t/a.ttf");
  EXPECT_EQ(log, (std::vector<std::string>{"add /run/t/a.ttf", "test Sample Sans/Sample Sans colour",
                                           "remove /run/t/a.ttf"}));
  // What the stand-in does not override is still missing.
  EXPECT_THROW(FontTools().ShowFontInstallWizard(nullptr), EFontToolNotAvailable);

  // Null is enough to bring the throwing tools back, without handing builtIn over again. The log
  // staying at three entries shows that the recorder got no further call.
  SetFontTools(nullptr);
  EXPECT_THROW(FontTools().AddFontResource("/run/t/a.ttf"), EFontToolNotAvailable);
  EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace vf
