/*
 * Checks LoadXmlDocument, which by default refuses a document type and with xdtSkip passes over
 * it, and the writing of a new document. Failures are thrown as the exception class the caller
 * passes in.
 */
#include "foundation/xmldocument.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

// A class used nowhere else here: catching it shows that the loader threw the caller's class, as
// another type would escape the handler.
class EXmlTestError : public Exception { using Exception::Exception; };

TEST(XmlDocument, RefusesDocumentTypesAndMalformedText) {
  const char* bad[] = {
      "<!DOCTYPE a [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;\">]><a>&lol2;</a>",
      "<!DOCTYPE a SYSTEM \"http://example.com/a.dtd\"><a/>",
      "<a><b></a>",
      "<a",
      "",
  };
  for (const char* text : bad) {
    pugi::xml_document doc;
    try {
      LoadXmlDocument(doc, text, "The test file", ExceptionClassOf<EXmlTestError>());
      ADD_FAILURE() << text;
    } catch (const EXmlTestError& e) {
      // rfind with position 0 is a prefix test: the message must begin with the caller's
      // description.
      EXPECT_EQ(std::string(e.what()).rfind("The test file ", 0), 0u) << e.what();
    }
  }
}

TEST(XmlDocument, SkippedDocumentTypesExpandNothing) {
  pugi::xml_document doc;
  LoadXmlDocument(doc, "<!DOCTYPE a [<!ENTITY lol \"lol\">]><a>&lol;</a>", "x", ExceptionClassOf<EXmlTestError>(),
                  TXmlDocumentType::xdtSkip);
  // The declaration is skipped, so the reference stays as plain text.
  EXPECT_STREQ(doc.child("a").child_value(), "&lol;");
  LoadXmlDocument(doc, "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\"><fontconfig/>", "x",
                  ExceptionClassOf<EXmlTestError>(), TXmlDocumentType::xdtSkip);
  EXPECT_TRUE(doc.child("fontconfig"));
  // Skipping the document type does not relax the syntax check.
  EXPECT_THROW(LoadXmlDocument(doc, "<a><b></a>", "x", ExceptionClassOf<EXmlTestError>(), TXmlDocumentType::xdtSkip),
               EXmlTestError);
}

TEST(XmlDocument, KeepsWhiteSpaceAndLineEnds) {
  pugi::xml_document doc;
  LoadXmlDocument(doc, "<a><v>  two\r\nlines </v><w>   </w><x>&amp;&lt;&#65;&unknown;</x></a>", "x",
                  ExceptionClassOf<EXmlTestError>());
  EXPECT_STREQ(doc.child("a").child_value("v"), "  two\r\nlines ");
  EXPECT_STREQ(doc.child("a").child_value("w"), "   ");
  EXPECT_STREQ(doc.child("a").child_value("x"), "&<A&unknown;");  // no entity beyond XML's own

  // The document still holds the tree loaded above; the exact text below shows that none of it
  // remains.
  NewXmlDocument(doc);
  doc.append_child("root").append_child(pugi::node_pcdata).set_value("\xC3\xA4 & <");
  // Only the markup characters are escaped; the UTF-8 letter is written as it is and no
  // indentation is added.
  EXPECT_EQ(XmlDocumentText(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\xC3\xA4 &amp; &lt;</root>\n");
}

}  // namespace
}  // namespace vf
