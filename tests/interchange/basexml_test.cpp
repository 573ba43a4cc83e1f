// The property-list value readers and the dict walk shared by the UFO
// readers: what each accepts, what it gives and the message that refuses the
// rest, and the document loader's answer to cut, deep and oversized files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "interchange/ufo/basexml.h"
#include "interchange/ufodatatypes.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// The document element of an XML text.
struct TSnippet {
  // A text the loader refuses throws out of the constructor, so a snippet that exists has been
  // loaded.
  explicit TSnippet(const std::string& aXml) {
    LoadXmlDocument(fDocument, aXml, "snippet", ExceptionClassOf<Exception>());
  }
  // The node is only a handle into fDocument and dies with the snippet. TSnippet(...).Root() may
  // be passed straight to a reader because the temporary lives to the end of the whole expression;
  // a node kept from such a temporary would dangle.
  pugi::xml_node Root() const { return fDocument.document_element(); }
  pugi::xml_document fDocument;
};

// Every reader's answer is turned into text, so one table can hold accepted values and refusals
// side by side.
TEST(PropertyListValues, ReadersGiveTheirValuesAndRefuseOtherElements) {
  const TBaseXML x;
  // ReadIntegerOrReal rounds halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. ReadString
  // trims the ends and joins lines with CR LF whichever line end came in, so " a\nb \n" becomes
  // "a\r\nb". A refusal quotes the element's name and its text, which is empty for an element such
  // as true or dict.
  const struct {
    const char* Xml;
    // The lambdas hold x by reference, so x has to be declared before the table and outlive it.
    std::function<std::string(pugi::xml_node)> Read;
    const char* Expected;  // the value as text, or the message
  } cases[] = {
      {"<integer>-7</integer>", [&](auto v) { return std::to_string(x.ReadInteger(v, true)); }, "-7"},
      {"<real>2.5</real>", [&](auto v) { return std::to_string(x.ReadInteger(v, true)); },
       "Expecting an integer: real - 2.5"},
      {"<integer>-1</integer>", [&](auto v) { return std::to_string(x.ReadInteger(v, false)); },
       "Negative integer value not allowed: integer - -1"},
      {"<real>2.5</real>", [&](auto v) { return std::to_string(x.ReadIntegerOrReal(v, true)); }, "2"},
      {"<real>3.5</real>", [&](auto v) { return std::to_string(x.ReadIntegerOrReal(v, true)); }, "4"},
      {"<integer>-1</integer>", [&](auto v) { return std::to_string(x.ReadIntegerOrReal(v, false)); },
       "Negative integer value not allowed: integer - -1"},
      {"<string>1</string>", [&](auto v) { return std::to_string(x.ReadIntegerOrReal(v, true)); },
       "Expecting an integer or real: string - 1"},
      {"<real>-0.25</real>", [&](auto v) { return std::to_string(x.ReadNumber(v)); }, "-0.250000"},
      {"<true/>", [&](auto v) { return std::to_string(x.ReadNumber(v)); }, "Expecting a value: true - "},
      {"<string> a\nb \n</string>", [&](auto v) { return x.ReadString(v); }, "a\r\nb"},
      {"<string>a\r\nb\rc</string>", [&](auto v) { return x.ReadString(v); }, "a\r\nb\r\nc"},
      {"<integer>5</integer>", [&](auto v) { return x.ReadString(v); }, "Expecting a string: integer - 5"},
      {"<array><integer>0</integer><integer>33</integer><integer>63</integer></array>",
       [&](auto v) {
         // Bit n lands in word n / 32 at position n % 32. Bit 0 makes word 0 equal 1; bits 33 and
         // 63 are positions 1 and 31 of word 1, 2 + 2147483648 = 2147483650; word 2 stays 0. The
         // later case with 200 shows that a number is refused even inside the caller's range of 0
         // to 1000.
         const auto w = x.ReadBitRanges(v, 0, 63);
         return std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]);
       },
       "1 2147483650 0"},
      {"<array><integer>64</integer></array>", [&](auto v) { return std::to_string(x.ReadBitRanges(v, 0, 63)[0]); },
       "Bit number out of range: 64"},
      {"<array><integer>200</integer></array>",
       [&](auto v) { return std::to_string(x.ReadBitRanges(v, 0, 1000)[0]); }, "Bit number out of range: 200"},
      {"<dict/>", [&](auto v) { return std::to_string(x.ReadBitRanges(v, 0, 15)[0]); },
       "Expecting bit numbers: dict - "},
      {"<array><integer>1</integer><integer>33</integer></array>",
       [&](auto v) { return std::to_string(x.ReadBitSet(v)); }, "2"},
      {"<array><integer>1</integer><integer>2</integer><integer>3</integer><integer>4</integer><integer>5</integer>"
       "<integer>6</integer><integer>7</integer><integer>8</integer><integer>9</integer></array>",
       [&](auto v) { return std::to_string(x.ReadIntegerList(v, 10).size()); }, "Expecting 10 integers"},
      {"<array><integer>2</integer><integer>1</integer></array>",
       [&](auto v) {
         // The numbers keep the order of the array and are not sorted. The length has to match as
         // well: nine elements where ten are wanted are refused by the case before this one.
         const auto n = x.ReadIntegerList(v, 2);
         return std::to_string(n[0]) + "," + std::to_string(n[1]);
       },
       "2,1"},
      {"<string>3</string>", [&](auto v) { return std::to_string(x.ReadIntegerList(v, 1).size()); },
       "Expecting array of integers: string - 3"},
      {"<string>1,0,0,1</string>", [&](auto v) { return std::to_string(x.ReadColor(v)); }, "4294901760"},
      {"<string>1.5,0,0.5,1</string>", [&](auto v) { return std::to_string(x.ReadColor(v)); }, "4278190208"},
  };
  // The last two rows fix the colour layout, alpha in the top byte, then red, green and blue:
  // "1,0,0,1" is 0xFFFF0000, or 4294901760. In "1.5,0,0.5,1" the red above 1 counts as 0 and the
  // blue 0.5 becomes 128, giving 0xFF000080, or 4278190208.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    const TSnippet s(c.Xml);
    // When the reader itself throws, the outer throw is never reached and its refusal is what gets
    // compared; otherwise the text it returned travels as the message.
    EXPECT_EQ(test::ExceptionMessage([&] { throw Exception(c.Read(s.Root())); }), c.Expected);
  }
  // The value is the message when it is read: a table of values and refusals alike.
  // 10 March 2023 is day 44995 counted from 30 December 1899.
  EXPECT_NEAR(x.ReadDate(TSnippet("<string>2023/03/10 08:35:35</string>").Root()),
              44995 + (8 * 3600 + 35 * 60 + 35) / 86400.0, 1e-9);
  // An accepted value is handed back unchanged, so the check can wrap an expression; a refused one
  // is reported with both limits.
  EXPECT_EQ(x.CheckRange(5, 1, 9), 5);
  EXPECT_EQ(test::ExceptionMessage([&] { x.CheckRange(0, 1, 1000); }), "Integer out of range: 0 [1-1000]");
}

// The elements here have the right names, so the element checks pass and the failure has to come
// from the text itself, as EConvertError and not as one of the refusals with a message.
TEST(PropertyListValues, TextThatIsNoNumberFailsInTheConversion) {
  const TBaseXML x;
  // 99999999999 and 3e10 are well-formed numbers but exceed the 32-bit limit of 2147483647, and
  // 1e999 is beyond a double. The comma in "1,5" is not taken as a decimal point, whatever the
  // locale of the user may be.
  for (const char* xml : {"<integer>abc</integer>", "<integer>99999999999</integer>", "<integer></integer>",
                          "<real>1,5</real>", "<real>nan</real>", "<real>1e999</real>", "<real>3e10</real>"}) {
    SCOPED_TRACE(xml);
    EXPECT_THROW(x.ReadIntegerOrReal(TSnippet(xml).Root(), true), EConvertError);
  }
  // The first two have the right shape but name no real day: there is no month 13, and 2023 is not
  // a leap year. Hour 24 is refused too and does not roll over to the next day.
  for (const char* xml : {"<string>2023/13/01 00:00:00</string>", "<string>2023/02/29 00:00:00</string>",
                          "<string>yesterday</string>", "<string>2023/01/01 24:00:00</string>"}) {
    SCOPED_TRACE(xml);
    EXPECT_THROW(x.ReadDate(TSnippet(xml).Root()), EConvertError);
  }
  // All four components are needed; a missing alpha is not filled in.
  EXPECT_THROW(x.ReadColor(TSnippet("<string>1,0,0</string>").Root()), EConvertError);
  EXPECT_THROW(x.ReadColor(TSnippet("<string>red</string>").Root()), EConvertError);
}

// Records the pairs it is handed.
class TRecordingDict : public TBaseDict {
public:
  // Hooks and pairs go into one list, so their order relative to each other can be checked.
  std::vector<std::string> fSeen;

protected:
  void BeforeDict() override { fSeen.push_back("before"); }
  void AfterDict() override { fSeen.push_back("after"); }
  void ProcessPair(pugi::xml_node aKey, pugi::xml_node aValue) override {
    // Only the value's element name is kept, so an empty string element is recorded as "a=string".
    fSeen.push_back(NodeText(aKey) + "=" + aValue.name());
  }
};

TEST(PropertyListDict, PairsInDocumentOrderAndTheRefusals) {
  // Whitespace and XML comments between the pairs do not count as nodes, but stray text does: in
  // the fourth case it is a third node, which makes the count odd.
  const struct {
    const char* Xml;
    const char* Expected;  // the pairs seen, or the message
  } cases[] = {
      {"<dict>\n  <key>b</key> <integer>1</integer>\n  <!-- c -->\n  <key>a</key><string/>\n</dict>",
       "before b=integer a=string after"},
      {"<dict><key>a</key><integer>1</integer><key>b</key></dict>", "Not an even number of nodes in dict"},
      {"<dict><string>a</string><integer>1</integer></dict>", "key not found"},
      {"<dict><key>a</key><integer>1</integer>stray</dict>", "Not an even number of nodes in dict"},
      {"<array/>", "dict not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    TRecordingDict dict;
    // The recorder is declared outside the lambda so that what it saw before a refusal can still
    // be inspected.
    const std::string message = test::ExceptionMessage([&] { dict.Process(TSnippet(c.Xml).Root()); });
    std::string seen;
    for (const std::string& s : dict.fSeen) seen += (seen.empty() ? "" : " ") + s;
    EXPECT_EQ(message == "" ? seen : message, c.Expected);
    // The whole dict is checked before the first pair is handed over. In the second case the pair
    // a=integer is complete, yet it must not be seen, so a derived reader is never left half
    // filled by a malformed dict.
    if (message != "") {
      for (const std::string& seen : dict.fSeen) EXPECT_EQ(seen.find('='), std::string::npos) << "a pair before the refusal";
    }
  }
  const TBaseXML x;
  const TSnippet s("<glyph format=\"2\"><outline/></glyph>");
  EXPECT_EQ(test::ExceptionMessage([&] { x.FindChildElement(s.Root(), "advance"); }), "advance not found");
  EXPECT_EQ(test::ExceptionMessage([&] { x.FindAttribute(s.Root(), "name"); }), "name not found");
  // Names are compared with their case, so "Glyph" does not match glyph.
  EXPECT_EQ(test::ExceptionMessage([&] { x.CheckElementName(s.Root(), "Glyph"); }), "Glyph not found");
  // A null node is reported like a wrong name, so a caller may pass the root of an empty document
  // without testing it first.
  EXPECT_EQ(test::ExceptionMessage([&] { x.CheckElementName(pugi::xml_node(), "plist"); }), "plist not found");
}

// The line break after the closing tag matters to the cutting test: it makes the cut right at the
// root's end a shortened file that is still complete.
constexpr const char* kPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n<key>formatVersion</key>\n<integer>3</integer>\n</dict>\n</plist>\n";

TEST(UFODocuments, CutDeepAndMissingFilesFailNamingTheFile) {
  test::TScratch scratch("ufo_documents");
  const std::string path = scratch.fPath + "/metainfo.plist";
  const std::string text = kPlist;
  pugi::xml_document document;
  const TExceptionClass error = ExceptionClassOf<EUFOException>();
  test::WriteFileText(path, text);
  ASSERT_TRUE(LoadUFODocument(document, path, true, TXmlDocumentType::xdtSkip, error));
  EXPECT_STREQ(document.document_element().name(), "plist");
  // The document type is skipped, never read; outside the property lists it is refused.
  EXPECT_EQ(test::ExceptionMessage([&] { LoadUFODocument(document, path, true, TXmlDocumentType::xdtRefuse, error); }),
            "Failed to import UFO " + path);
  // Cut at every byte: a clear error, or (past the root's end) the whole document.
  const size_t rootEnd = text.rfind("</plist>") + 8;
  // Cut 0 is the empty file, which fails with the same message as a torn one. The only cut
  // expected to load is the last, which drops just the final line break.
  for (size_t cut = 0; cut < text.size(); ++cut) {
    test::WriteFileText(path, text.substr(0, cut));
    const std::string message =
        test::ExceptionMessage([&] { LoadUFODocument(document, path, true, TXmlDocumentType::xdtSkip, error); });
    if (cut < rootEnd)
      EXPECT_EQ(message, "Failed to import UFO " + path) << cut;
    else
      EXPECT_EQ(message, "") << cut;
  }
  // The plist element comes on top of these arrays, so the nesting is past the limit however the
  // root is counted.
  std::string deep;
  for (int i = 0; i < kMaxUFONesting + 1; ++i) deep += "<array>";
  for (int i = 0; i < kMaxUFONesting + 1; ++i) deep += "</array>";
  test::WriteFileText(path, "<plist>" + deep + "</plist>");
  EXPECT_EQ(test::ExceptionMessage([&] { LoadUFODocument(document, path, true, TXmlDocumentType::xdtSkip, error); }),
            "Failed to import UFO " + path);
  // The last cut above had loaded successfully into this same document, so an empty root here
  // shows that a refusal clears the earlier tree too.
  EXPECT_FALSE(document.document_element());
  test::WriteFileText(path, "<plist><dict><key>a</key><array></array></dict></plist>");
  // A document that has just been refused can be loaded again.
  EXPECT_NO_THROW(LoadUFODocument(document, path, true, TXmlDocumentType::xdtSkip, error));
  const std::string missing = scratch.fPath + "/none.plist";
  EXPECT_EQ(test::ExceptionMessage([&] { LoadUFODocument(document, missing, true, TXmlDocumentType::xdtSkip, error); }),
            "Required file is missing: " + missing);
  // With the third argument false a missing file is an ordinary answer, false, and nothing is
  // thrown.
  EXPECT_FALSE(LoadUFODocument(document, missing, false, TXmlDocumentType::xdtSkip, error));
}

TEST(UFODocuments, AHugeStringCostsItsSizeAndAMessageShowsItsStart) {
  const TBaseXML x;
  // 32 << 20 is 33554432 characters in a single text node.
  const std::string big(32 << 20, 'a');
  const TSnippet s("<string>" + big + "</string>");
  EXPECT_EQ(x.ReadString(s.Root()).size(), big.size());
  const std::string message = test::ExceptionMessage([&] { x.ReadInteger(s.Root(), true); });
  // The words before the quoted text take 31 characters, so 40 leaves a little room for whatever
  // marks the shortening.
  EXPECT_LT(message.size(), kMessageTextLimit + 40);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(message.rfind("Expecting an integer: string - aaa", 0), 0u);
}

}  // namespace
}  // namespace vf
