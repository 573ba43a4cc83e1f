// The program's XML documents, on pugixml. Every XML reader starts from
// LoadXmlDocument: documents are parsed whole before anyone looks at them, a
// document type declaration is refused (no DTD is read, no entity beyond XML's
// own is expanded), and the text keeps its white space and line ends. A reader
// of a format whose files name a document type by custom (the font
// configuration) may have the declaration skipped instead: it is still never
// read, and entities stay XML's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "foundation/exceptions.h"

namespace vf {

// An empty document with the declaration <?xml version="1.0" encoding="UTF-8"?>.
void NewXmlDocument(pugi::xml_document& aDocument);
enum class TXmlDocumentType : uint8_t { xdtRefuse, xdtSkip };

// Parses aBytes into aDocument; raises aError naming aWhat when the text is
// not well-formed or declares a document type (unless aDocumentType skips it).
void LoadXmlDocument(pugi::xml_document& aDocument, std::string_view aBytes, const std::string& aWhat,
                     TExceptionClass aError, TXmlDocumentType aDocumentType = TXmlDocumentType::xdtRefuse);
// The document as indented UTF-8 text without a byte-order mark.
std::string XmlDocumentText(const pugi::xml_document& aDocument);

}  // namespace vf
