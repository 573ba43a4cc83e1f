// The web font test page: the values it fills in, their escaping for each
// place in the template, the single pass over the template, the files it
// writes and copies, and the page of a WOFF2 font rendered by headless
// Chromium.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fontdata/opentypetags.h"
#include "foundation/systemutils.h"
#include "platform/process.h"
#include "sfnt/webfontdemo.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// Binary mode leaves the carriage returns of the page untouched. A path that cannot be opened
// gives an empty string, not an error.
std::string FileText(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::string& aText, const std::string& aPart) {
  size_t n = 0;
  for (size_t at = aText.find(aPart); at != std::string::npos; at = aText.find(aPart, at + 1)) ++n;
  return n;
}

// WOFFVersions 0 offers both files, 1 only the WOFF and 2 only the WOFF2. With both, WOFF2 has to
// come first, since a browser takes the first format it supports.
TEST(WebFontDemo, FontSourcesNameTheChosenFiles) {
  TWebFontPageValues values;
  values.WOFFName = "Sample.woff";
  values.WOFF2Name = "Sample.woff2";
  const std::pair<int, const char*> cases[] = {
      {0, "        src: url('Sample.woff2') format('woff2'),\r\n             url('Sample.woff') format('woff');"},
      {1, "        src: url('Sample.woff') format('woff');"},
      {2, "        src: url('Sample.woff2') format('woff2');"},
  };
  for (const auto& [versions, expected] : cases) {
    values.WOFFVersions = versions;
    EXPECT_EQ(TWebFontDemo::FontSourceLines(values), expected) << versions;
  }
  // A file name is a URL path segment inside a CSS string.
  values.WOFF2Name = "My Font');x('#1.woff2";
  values.WOFFVersions = 2;
  // Left as they are, the quote would end the CSS string and the '#' would start a URL fragment,
  // so the browser would ask for another file. Percent codes keep the whole name in the path.
  EXPECT_EQ(TWebFontDemo::FontSourceLines(values),
            "        src: url('My%20Font%27%29%3Bx%28%27%231.woff2') format('woff2');");
}

TEST(WebFontDemo, PreviewAndFeatureLists) {
  // Lines starting with a semicolon and empty lines are dropped, the others are trimmed and their
  // quotes escaped. The final entry has no comma.
  EXPECT_EQ(TWebFontDemo::PreviewList({"word", "; comment", "", "  say \"hi\"  "}, false),
            "\r\n        \"word\",\r\n        \"say \\\"hi\\\"\"\r\n");
  // The last line of the list is skipped: the last entry keeps its comma.
  EXPECT_EQ(TWebFontDemo::PreviewList({"a", "b", ";x"}, false), "\r\n        \"a\",\r\n        \"b\",\r\n");
  // For a symbol font an entry from U+F021 to U+F080 goes ahead of the given lines.
  const std::string symbol = TWebFontDemo::PreviewList({"a"}, true);
  EXPECT_EQ(symbol.find("\r\n        \"\xEF\x80\xA1"), 0u) << symbol;  // U+F021 first
  // These are backslash sequences for the script to interpret, not real line breaks, which a
  // JavaScript string in quotes may not contain.
  EXPECT_EQ(Occurrences(symbol, "\\r\\n"), 6u);
  EXPECT_NE(symbol.find("\xEF\x82\x80\\r\\n\",\r\n        \"a\"\r\n"), std::string::npos) << symbol;  // U+F080 last

  TOpenTypeFeatureTagRecList features;
  features.AddFeature(OTTag("kern"));
  features.AddFeature(OTTag("smcp"));
  // The last field of each entry is the starting state of the feature: kern begins switched on,
  // smcp off. The names come from FeatureTagToName, so a change of wording there does not break
  // this test.
  EXPECT_EQ(TWebFontDemo::FeatureList(features), "\r\n        Array(\"kern\", \"" + FeatureTagToName(OTTag("kern")) +
                                                     "\", true),\r\n        Array(\"smcp\", \"" +
                                                     FeatureTagToName(OTTag("smcp")) + "\", false)\r\n");
}

TEST(WebFontDemo, OnePassFillEscapesEachValueForItsPlace) {
  // The same placeholders stand in element text, an attribute and a script, so one value has to be
  // escaped in different ways on the same page.
  const std::string page =
      "<title>%FONTNAME%</title><p title=\"%FONTNAME%\">%FONTNAME% %DATE%</p>"
      "<style>@font-face {\n%FONTSOURCE%\n}</style>"
      "<script>var n = \"%FONTNAME%\"; var f = [%OTFEATURES%]; var s = %SYMBOLFONT%; var d = %INITIALDIR%;</script>"
      "<p>%SYMBOLFONT% %INITIALDIR% %VERMAJOR%.%VERMINOR% %NOPLACEHOLDER% 100%</p>";
  TWebFontPageValues values;
  // Name and date each contain the other's placeholder, so filling one after the other would
  // expand one of them, whichever came first.
  values.FontName = "</script><script>alert('%DATE%')</script>&";
  values.WOFF2Name = "a.woff2";
  values.WOFFVersions = 2;
  values.Date = "%FONTNAME%";
  values.VersionMajor = 15;
  values.VersionMinor = 2;
  values.Features.AddFeature(OTTag("liga"));
  const std::string filled = TWebFontDemo::FillTemplate(page, values);
  const std::string html = "&lt;/script&gt;&lt;script&gt;alert(&#39;%DATE%&#39;)&lt;/script&gt;&amp;";
  const std::string js = "\\u003C/script\\u003E\\u003Cscript\\u003Ealert(\\'%DATE%\\')\\u003C/script\\u003E\\u0026";
  // Inserted text is never scanned again: the date shows the placeholder's
  // name, and the name's "%DATE%" stays as it is.
  EXPECT_EQ(filled,
            "<title>" + html + "</title><p title=\"" + html + "\">" + html + " %FONTNAME%</p>" +
                "<style>@font-face {\n        src: url('a.woff2') format('woff2');\n}</style>" +
                "<script>var n = \"" + js + "\"; var f = [\r\n        Array(\"liga\", \"" +
                FeatureTagToName(OTTag("liga")) + "\", true)\r\n]; var s = false; var d = \"LTR\";</script>" +
                "<p>false &quot;LTR&quot; 15.2 %NOPLACEHOLDER% 100%</p>");
  // Only the template's own script element may remain.
  EXPECT_EQ(Occurrences(filled, "<script"), 1u);

  // Bytes that are no UTF-8 become U+FFFD in every place.
  const std::string bad = "a\xFF";
  // The byte 0xFF never occurs in UTF-8, so it can be used to test all three escapers.
  for (const std::string& escaped : {TWebFontDemo::EscapeHtml(bad), TWebFontDemo::EscapeJavaScript(bad),
                                     TWebFontDemo::EscapeCss(bad)})
    EXPECT_EQ(escaped, "a\xEF\xBF\xBD");
}

TEST(WebFontDemo, StructuredAxesAndInstancesAreScriptValues) {
  const std::vector<TWebFontAxis> axes = {{"wght", "Weight\"</script>", 100, 400, 900}, {"opsz", "Size", 8, 11.5, 72}};
  // Text is quoted and escaped, while numbers are written bare and in their shortest form: 100
  // without decimals, 11.5 with one.
  EXPECT_EQ(TWebFontDemo::AxisList(axes),
            "\r\n        {tag: \"wght\", name: \"Weight\\\"\\u003C/script\\u003E\", min: 100, def: 400, max: 900},"
            "\r\n        {tag: \"opsz\", name: \"Size\", min: 8, def: 11.5, max: 72}\r\n");
  EXPECT_EQ(TWebFontDemo::InstanceList({{"Bold 'x'", {{"wght", 700}, {"opsz", 11.5}}}}),
            "\r\n        {name: \"Bold \\'x\\'\", location: [[\"wght\", 700], [\"opsz\", 11.5]]}\r\n");
  // An empty list gives just a line break, so brackets around it in the template still make a
  // valid empty array.
  EXPECT_EQ(TWebFontDemo::AxisList({}), "\r\n");
}

TEST(WebFontDemo, TheUserLocaleGivesTheInitialDirection) {
  // The language is compared as a whole, without territory, encoding or modifier: "ar_EG.UTF-8" is
  // Arabic, while "arn_CL" only begins with the same letters and stays left to right.
  const std::pair<const char*, bool> cases[] = {
      {"ar_EG.UTF-8", true}, {"he_IL", true}, {"fa", true}, {"ur_PK@latin", true},
      {"de_DE.UTF-8", false}, {"C", false}, {"arn_CL", false}};
  for (const auto& [locale, rtl] : cases) {
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the locale of the machine
    // running the test does not matter.
    setenv("LC_ALL", locale, 1);
    EXPECT_EQ(TWebFontDemo::UserLocaleIsRightToLeft(), rtl) << locale;
  }
  // The environment belongs to the whole process; without this, later tests would run with the
  // last locale of the list.
  unsetenv("LC_ALL");
}

// A settings folder of its own holding the program's web template files.
class WebFontDemoPage : public ::testing::Test {
protected:
  WebFontDemoPage() : fScratch("webfontdemo") {
    // Must be set before GetSettingsFolder is called, so that the folder lies in the scratch
    // directory and not among the user's own settings.
    setenv("XDG_CONFIG_HOME", (fScratch.fPath + "/config").c_str(), 1);
    fData = TSystemUtils::GetSettingsFolder() + "WOFFTest";
    // Each test gets fresh copies, so one of them can delete a template without touching the
    // program's data or another test.
    std::filesystem::create_directories(fData);
    for (const char* name : {"wofftest.html", "wofftest.js", "wofftest.css", "preview.txt"})
      std::filesystem::copy_file(std::string(VF_DATA_DIR) + "/WOFFTest/" + name, fData + "/" + name);
    fOut = fScratch.fPath + "/out";
    std::filesystem::create_directories(fOut);
    // Stands in for the desktop's opener: it records the URL and reports success, so no browser
    // window appears.
    fDemo.fOpener = [this](const std::string& aUrl) {
      fOpened.push_back(aUrl);
      return true;
    };
  }
  // A test may install a handler that captures its local variables. Clearing it here, which also
  // happens after a failed assertion, keeps later code from calling into a finished test.
  ~WebFontDemoPage() override { TSystemUtils::SetErrorMessageProc(nullptr); }

  test::TScratch fScratch;
  std::string fData, fOut;
  TWebFontDemo fDemo;
  std::vector<std::string> fOpened;
};

TEST_F(WebFontDemoPage, WritesThePageAndItsFilesBesideTheFontAndOpensIt) {
  TOpenTypeFeatureTagRecList features;
  features.AddFeature(OTTag("kern"));
  const std::string page = fDemo.CreateDemo(fOut + "/Sample.woff", "", 0, false, {}, {}, features, false);
  // The page takes the font's folder and base name with the extension changed. The font file need
  // not exist, and none is created here.
  EXPECT_EQ(page, fOut + "/Sample.html");
  ASSERT_EQ(fOpened.size(), 1u);
  EXPECT_EQ(fOpened[0], "file://" + fOut + "/Sample.html");
  const std::string text = FileText(page);
  // An empty font name gives the font file's name.
  EXPECT_NE(text.find("<h1 id=\"font-name\">Sample</h1>"), std::string::npos) << text;
  // The WOFF2 name is derived from the base name of the .woff path that was passed in.
  EXPECT_NE(text.find("url('Sample.woff2') format('woff2'),"), std::string::npos);
  EXPECT_NE(text.find("\"The quick brown fox jumps over the lazy dog.\","), std::string::npos);
  // Comment lines of preview.txt must not reach the page.
  EXPECT_EQ(text.find("; Preview lines"), std::string::npos);
  for (const char* name : {"%SYMBOLFONT%", "%COLORFONT%", "%INITIALDIR%", "%FONTNAME%", "%FONTSOURCE%", "%PREVIEWTEXT%",
                           "%OTFEATURES%", "%AXES%", "%INSTANCES%", "%VERMAJOR%", "%VERMINOR%", "%DATE%"})
    EXPECT_EQ(text.find(name), std::string::npos) << name;
  // Script and stylesheet are copied unchanged; only the HTML file is a template.
  for (const char* name : {"wofftest.js", "wofftest.css"})
    EXPECT_EQ(FileText(fOut + "/" + name), FileText(fData + "/" + name)) << name;
}

TEST_F(WebFontDemoPage, AMissingTemplateShowsAnErrorAndWritesNothing) {
  std::vector<std::string> messages;
  // Collects the messages in place of showing them, so the exact text can be checked.
  TSystemUtils::SetErrorMessageProc([&](const std::string& aMessage) { messages.push_back(aMessage); });
  std::filesystem::remove(fData + "/wofftest.html");
  EXPECT_EQ(fDemo.CreateDemo(fOut + "/Sample.woff", "Sample", 0, false, {}, {}, {}, false), "");
  EXPECT_EQ(messages, std::vector<std::string>{"Failed to find web template file wofftest.html."});
  EXPECT_TRUE(fOpened.empty());
  // Not even the script and stylesheet are there, so the missing template has to be noticed before
  // anything is written.
  EXPECT_TRUE(std::filesystem::is_empty(fOut));
}

// The page of a WOFF2 font made by woff2_compress from a Debian font, loaded
// by headless Chromium: the font loads, and a font name made of markup
// shows as text.
TEST_F(WebFontDemoPage, ChromiumLoadsTheFontAndShowsTheNameAsText) {
  const std::string chromium = FindProgram("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  const std::string source = test::SystemFont("truetype/noto/NotoSansLycian-Regular.ttf");
  ASSERT_FALSE(source.empty()) << "fonts-noto-core is not installed";
  // woff2_compress writes its result beside its input, so the copy in the output folder puts
  // Sample.woff2 where the page will look for it.
  std::filesystem::copy_file(source, fOut + "/Sample.ttf");
  test::TProcessResult r = test::RunProcess({"woff2_compress", fOut + "/Sample.ttf"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;

  const std::vector<TWebFontAxis> axes = {{"wght", "Weight", 100, 400, 900}};
  TOpenTypeFeatureTagRecList features;
  features.AddFeature(OTTag("kern"));
  features.AddFeature(OTTag("smcp"));
  // Version 2 makes the page ask only for Sample.woff2, although the path given is that of the
  // .ttf.
  const std::string page = fDemo.CreateDemo(fOut + "/Sample.ttf", "</script><script>", 2, false, axes,
                                            {{"Bold", {{"wght", 700}}}}, features, false);
  ASSERT_FALSE(page.empty());
  // The dump is the DOM after scripts have run. The virtual time budget gives the page time to
  // load the font and build its controls first, and the profile folder stays in the scratch
  // directory.
  r = test::RunProcess({chromium, "--headless", "--disable-gpu", "--no-sandbox", "--no-first-run", "--disable-extensions",
                        "--disable-dev-shm-usage", "--user-data-dir=" + fScratch.fPath + "/profile",
                        "--virtual-time-budget=5000", "--dump-dom", fOpened.at(0)});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const std::string& dom = r.Output;
  // Chromium escapes text when it prints the DOM, so entities here mean that the browser held the
  // name as plain text.
  EXPECT_NE(dom.find("<h1 id=\"font-name\">&lt;/script&gt;&lt;script&gt;</h1>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<title>&lt;/script&gt;&lt;script&gt; - web font test</title>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<span id=\"font-status\">loaded</span>"), std::string::npos) << dom;
  // Markup from the font name would raise this count above that of the page's own script elements.
  EXPECT_EQ(Occurrences(dom, "<script"), 2u) << dom;
  // The feature toggles (kern on, smcp off), the axis slider and the
  // instance button.
  EXPECT_EQ(Occurrences(dom, "type=\"checkbox\""), 2u) << dom;
  EXPECT_NE(dom.find("type=\"range\""), std::string::npos) << dom;
  EXPECT_NE(dom.find(">Bold</button>"), std::string::npos) << dom;
  // In CSS a feature tag without a number is switched on and 0 switches it off, so kern appears
  // bare and smcp with a zero.
  EXPECT_NE(dom.find("font-feature-settings: &quot;kern&quot;, &quot;smcp&quot; 0"), std::string::npos) << dom;
}

}  // namespace
}  // namespace vf
