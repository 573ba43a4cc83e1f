// The transform script file: every step kind saves and reads back as it
// was, older property names still read, and bad files are refused with a
// clear message while the script in memory stays as it was.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "everystep.h"
#include "support/fixtures.h"
#include "tools/transformoutline.h"

namespace vf {
namespace {

// The declaration, its line break and the <DATA> tag take 45 bytes, so a 60-byte cut of the result
// ends inside the <TransformScript> tag.
std::string Script(const std::string& aSteps) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATA><TransformScript>" + aSteps +
         "</TransformScript></DATA>\n";
}

TEST(TransformScript, EveryStepSavesAndReadsBackInUtf8WithBomAndCrLf) {
  TTransformProgram program;
  test::AddEveryStep(program);
  test::TScratch scratch("transformscript");
  const std::string path = scratch.fPath + "/script.xml";
  program.SaveToFile(path);
  const std::string text = test::ReadFileText(path);
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  // The declaration is 38 characters long; with CR LF that makes the 40 compared here, after the
  // three BOM bytes.
  EXPECT_EQ(text.substr(3, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  EXPECT_EQ(text.substr(text.size() - 9), "</DATA>\r\n");
  // The index i - 1 stays in range because the BOM check above is an ASSERT: byte 0 is known not
  // to be a line feed.
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
    ASSERT_EQ(text[i - 1], '\r') << "a line ends without CR at byte " << i;
  // A step without properties still gets separate opening and closing lines, indented by four
  // spaces; properties are indented by six.
  EXPECT_NE(text.find("    <OutlineRound>\r\n    </OutlineRound>\r\n"), std::string::npos);
  EXPECT_NE(text.find("      <Angle2>-12.3456</Angle2>\r\n"), std::string::npos);
  EXPECT_NE(text.find("      <AroundType>2</AroundType>\r\n      <AroundCorner>0</AroundCorner>\r\n"
                      "      <AroundXPos>100</AroundXPos>\r\n      <AroundYPos>-20</AroundYPos>\r\n"),
            std::string::npos);

  TTransformProgram read;
  read.LoadFromFile(path);
  ASSERT_EQ(read.Count(), program.Count());
  for (int32_t i = 0; i < read.Count(); ++i) {
    // ToFullString is only a summary, so equal summaries can hide a differing property. The text
    // comparison after the loop covers the rest.
    EXPECT_EQ(read.Items(i)->Feature(), program.Items(i)->Feature());
    EXPECT_EQ(read.Items(i)->ToFullString(), program.Items(i)->ToFullString());
  }
  // Every parameter is written, so equal text means equal steps.
  EXPECT_EQ(read.SaveToText(), text);
}

TEST(TransformScript, NamesInAnyCaseUnknownStepsSkippedDefaultsAndOlderProperties) {
  TTransformProgram program;
  program.LoadFromText(Script("<outlinemove><HORIZONTAL>5</HORIZONTAL></outlinemove>"
                              "<NoSuchStep><Depth>1</Depth></NoSuchStep>"
                              "<OUTLINESKEW><Horizontal>100</Horizontal><vertical2>-1</vertical2></OUTLINESKEW>"
                              "<OutlineRotate><Angle>1250</Angle></OutlineRotate>"
                              "<OutlineRotate/>"
                              "<OutlineSkew><Horizontal3>350</Horizontal3></OutlineSkew>"),
                       "script.xml");
  // Six elements go in and NoSuchStep is dropped along with its child, so the later steps move up:
  // the skew has index 1, not 2.
  ASSERT_EQ(program.Count(), 5);
  EXPECT_EQ(static_cast<TTransformFeatureOutlineMove*>(program.Items(0))->Horizontal(), 5);
  auto* skew = static_cast<TTransformFeatureOutlineSkew*>(program.Items(1));
  // The older skew properties hold slopes, not degrees. Horizontal is a percentage, so 100 gives
  // arctan(100/100) = 45; vertical2 is a plain ratio, so -1 gives -45. The tolerance allows for
  // rounding in the arctangent.
  EXPECT_NEAR(skew->Horizontal(), 45, 1e-9);
  EXPECT_NEAR(skew->Vertical(), -45, 1e-9);
  // The older Angle property counts hundredths of a degree: 1250 / 100 = 12.5. The empty element
  // after it shows the default of 10 degrees.
  EXPECT_DOUBLE_EQ(static_cast<TTransformFeatureOutlineRotate*>(program.Items(2))->Angle(), 12.5);
  EXPECT_DOUBLE_EQ(static_cast<TTransformFeatureOutlineRotate*>(program.Items(3))->Angle(), 10.0);
  // The reader keeps the value; the setter normalizes it.
  auto* late = static_cast<TTransformFeatureOutlineSkew*>(program.Items(4));
  EXPECT_DOUBLE_EQ(late->Horizontal(), 350);
  // The setter limits the angle to 75 degrees, so 85 becomes 75. A full turn comes off first: 350
  // becomes 350 - 360 = -10, which is within the limit and is not cut to 75.
  late->SetHorizontal(85);
  EXPECT_DOUBLE_EQ(late->Horizontal(), 75);
  late->SetHorizontal(350);
  EXPECT_DOUBLE_EQ(late->Horizontal(), -10);
  // Another document element, or none of the script element: no steps.
  program.LoadFromText("<Other><TransformScript><OutlineRound/></TransformScript></Other>", "x.xml");
  // A load that succeeds replaces the script even when it finds no steps, so the five steps from
  // before are gone. Only a refused load keeps them.
  EXPECT_EQ(program.Count(), 0);
}

TEST(TransformScript, BadFilesAreRefusedAndTheScriptStaysAsItWas) {
  std::string nested;
  // The tags are balanced, so the text is well-formed and depth is the only reason to refuse it:
  // 40 levels here, plus the two that Script adds, against a limit of 16.
  for (int i = 0; i < 40; ++i) nested += "<a>";
  for (int i = 0; i < 40; ++i) nested += "</a>";
  const struct {
    std::string Text;
    std::string Message;  // the whole message, or a part of it
  } cases[] = {
      {Script("<OutlineRound/><OutlineMove><Depth>3</Depth></OutlineMove>"),
       "bad.xml: Unknown attribute <Depth> at <OutlineMove>"},
      {Script("<OutlineJoinContours><x/></OutlineJoinContours>"), "Unknown attribute <x> at <OutlineJoinContours>"},
      {Script("<OutlineMove><Horizontal>1.5</Horizontal></OutlineMove>"),
       "'1.5' is not a whole number at <Horizontal> of <OutlineMove>."},
      {Script("<OutlineScale><Vertical>ten</Vertical></OutlineScale>"),
       "'ten' is not a number at <Vertical> of <OutlineScale>."},
      {Script("<OutlineRotate><Angle2>nan</Angle2></OutlineRotate>"), "is not a number at <Angle2>"},
      {Script("<OutlineMove><Horizontal>99999999999</Horizontal></OutlineMove>"), "is not a whole number"},
      {Script("<OutlineMove>").substr(0, 60), "bad.xml is not well-formed XML"},
      {"<DATA><TransformScript><OutlineRound></TransformScript></DATA>", "bad.xml is not well-formed XML"},
      {"<?xml version=\"1.0\"?><!DOCTYPE DATA [<!ENTITY e \"x\">]><DATA/>",
       "bad.xml has a document type declaration, which is not allowed."},
      {Script(nested), "bad.xml nests its elements deeper than 16 levels."},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh, full script, so a load that cleared it or added steps before
    // failing would change the saved text.
    TTransformProgram program;
    test::AddEveryStep(program);
    const std::string before = program.SaveToText();
    const std::string message = test::ExceptionMessage([&] { program.LoadFromText(c.Text, "bad.xml"); });
    EXPECT_NE(message.find(c.Message), std::string::npos) << c.Message << " / " << message;
    EXPECT_EQ(program.SaveToText(), before) << c.Message;
  }
}

TEST(TransformScript, OversizedAndMissingFilesAreRefused) {
  test::TScratch scratch("transformscript-size");
  const std::string path = scratch.fPath + "/big.xml";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Growing the file by resizing avoids writing 64 MB. One byte over the limit is the smallest
    // size that must be refused, and since the added bytes are zeros and not XML, the expected
    // message also shows that size is checked before the content.
    std::filesystem::resize_file(path, TTransformProgram::kMaxScriptFileSize + 1);
  }
  TTransformProgram program;
  program.Add(std::make_unique<TTransformFeatureOutlineRound>());
  EXPECT_EQ(test::ExceptionMessage([&] { program.LoadFromFile(path); }),
            path + " is larger than 64 MB, too large for a transform script.");
  EXPECT_NE(test::ExceptionMessage([&] { program.LoadFromFile(scratch.fPath + "/none.xml"); }), "");
  EXPECT_EQ(program.Count(), 1);
}

TEST(TransformScript, AMillionStepsReadInMemoryNearTheFileSize) {
  std::string steps;
  // A million elements of 15 bytes need 15,000,000 bytes; 16 << 20 is 16,777,216, so the string
  // never has to grow.
  steps.reserve(16u << 20);
  for (int i = 0; i < 1000000; ++i) steps += "<OutlineRound/>";
  const std::string text = Script(steps);
  // Read after both strings are built, so they count in both readings and the difference is what
  // the load leaves allocated.
  const size_t before = mallinfo2().uordblks;
  TTransformProgram program;
  program.LoadFromText(text, "big.xml");
  const size_t held = mallinfo2().uordblks - before;
  EXPECT_EQ(program.Count(), 1000000);
  // The text is about 15 MB, so the bound allows roughly 120 bytes for each step.
  EXPECT_LT(held, 8 * text.size());  // the smallest step element is 15 bytes
}

TEST(TransformScript, ScriptTextEncodingRoundTripsEveryCharacter) {
  std::string all;
  for (int c = 1; c < 128; ++c) all += static_cast<char>(c);
  // Characters of two, three and four UTF-8 bytes, then text that resembles escapes: a real name,
  // one without its semicolon, an unknown one and a lone percent sign. The percent sign must
  // itself be encoded, or a literal %pc; would decode to %.
  all += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 %pc; %amp %foo; ;%";
  EXPECT_EQ(DecodeScriptText(EncodeScriptText(all)), all);
  EXPECT_EQ(EncodeScriptText("a&b<c>d%e\r\nf"), "a%amp;b%lt;c%gt;d%pc;e%#xD;\nf");
  // Unknown names, names in capitals and a percent sign without a semicolon pass through
  // unchanged.
  EXPECT_EQ(DecodeScriptText("%foo; %PC; 100%"), "%foo; %PC; 100%");
  EXPECT_EQ(EscapeXMLText("\"&'<>"), "&quot;&amp;&apos;&lt;&gt;");
  EXPECT_TRUE(ScriptTextToBool("true"));
  EXPECT_FALSE(ScriptTextToBool("1"));
  // Written to a file and read back, each line break comes back as CR LF.
  const std::string names = "a&b <c> 5%\r\nd\ne";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(("<p>" + EncodeScriptText(names) + "</p>").c_str(),
                              pugi::parse_default & ~pugi::parse_eol));
  // The pair after 5% returns as one CR LF without a doubled CR, while the lone LF before e gains
  // a CR.
  EXPECT_EQ(ReadXMLScriptText(doc.child("p")), "a&b <c> 5%\r\nd\r\ne");
}

TEST(TransformScript, CaptionsAndSummaries) {
  EXPECT_EQ(GetFeatureCaption(TFeature::fOutlineRound), "Round X/Y Coordinates");
  EXPECT_EQ(GetFeatureCaption(TFeature::fNone), "");
  // A value outside the enumeration must give an empty caption as well, not a read past the known
  // ones.
  EXPECT_EQ(GetFeatureCaption(static_cast<TFeature>(30)), "");
  EXPECT_EQ(GetFeatureCategoryCaption(1), "Characters and Glyphs");
  EXPECT_EQ(GetFeatureCategoryCaption(6), "");
  TTransformFeatureOutlineRotate rotate;
  rotate.SetAngle(-90);
  rotate.SetAroundType(2);
  // The summary shows the angle with its sign reversed, -90 as 90.00, and around type 2 shows the
  // point's coordinates.
  EXPECT_EQ(rotate.ToFullString(), "Rotate 90.00 deg. (0, 0)");
  TTransformFeatureOutlineScale scale;
  scale.SetPreserveBearings(true);
  EXPECT_EQ(scale.ToFullString(), "Scale (100.00, 100.00) Center preserve bearings");
  TTransformFeatureOutlinePosition position;
  // Coverage 2 applies to the vertical position only, so the summary puts a dash in place of the
  // horizontal value.
  position.SetCoverage(2);
  position.SetVertical(5);
  EXPECT_EQ(position.ToFullString(), "Position (-, 5) LT");
  position.SetCoverage(7);
  EXPECT_EQ(position.ToFullString(), "");
  EXPECT_EQ(TTransformFeatureOutlineMirror().ToFullString(), "Mirror Horizontal");
  EXPECT_EQ(TTransformFeatureOutlineOnOffCurve().ToFullString(), "On/Off Curve (Off)");
}

}  // namespace
}  // namespace vf
