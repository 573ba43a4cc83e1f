/*
 * Creates, parses and serializes pugixml documents. Parse failures and refused document types are
 * reported through the caller's aError, with a source location taken in LoadXmlDocument.
 */
#include "foundation/xmldocument.h"

#include <sstream>

#include "foundation/format.h"

namespace vf {

void NewXmlDocument(pugi::xml_document& aDocument) {
  aDocument.reset();
  pugi::xml_node decl = aDocument.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
}

void LoadXmlDocument(pugi::xml_document& aDocument, std::string_view aBytes, const std::string& aWhat,
                     TExceptionClass aError, TXmlDocumentType aDocumentType) {
  const std::source_location here = std::source_location::current();
  // The document type is parsed only to be found and refused.
  const unsigned options = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata | pugi::parse_doctype;
  // With these options whitespace-only text survives and line endings are not normalized.
  pugi::xml_parse_result parsed = aDocument.load_buffer(aBytes.data(), aBytes.size(), options, pugi::encoding_auto);
  if (!parsed)
    aError(SafeFormat("%s is not well-formed XML (%s at byte %d).", {aWhat, parsed.description(), parsed.offset}),
           here);
  for (pugi::xml_node n = aDocument.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype && aDocumentType == TXmlDocumentType::xdtRefuse) {
      // Emptied first, so the caller is not left holding the refused content. The reset also frees
      // the node n refers to, so the loop relies on aError not returning.
      aDocument.reset();
      aError(SafeFormat("%s has a document type declaration, which is not allowed.", {aWhat}), here);
    }
}

std::string XmlDocumentText(const pugi::xml_document& aDocument) {
  std::ostringstream out;
  // pugixml writes a default declaration when the document has no declaration node, as after
  // LoadXmlDocument, whose options do not keep one.
  aDocument.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

}  // namespace vf
