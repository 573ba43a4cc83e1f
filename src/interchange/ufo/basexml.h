// The reading base of the UFO, GLIF and designspace importers: element and
// attribute checks, the walk over the key/value pairs of a property-list
// dict, and typed readers of property-list values.
//
// Contract. Every check compares names exactly, with case. Children are the
// element nodes and the text nodes that hold more than white space, in
// document order; white space between elements and comments do not count. A
// value of the wrong element raises at once with a message naming the
// element and its text (the text cut to kMessageTextLimit bytes, so that a
// huge value does not become a huge message); text that is not a number
// raises EConvertError. Nothing is skipped with a warning at this level.
//
// Documents come from LoadUFODocument: the file read whole, parsed by
// LoadXmlDocument (the plist document type skipped, never read), and refused
// when its elements nest deeper than kMaxUFONesting; a missing file, a file
// that does not parse and one nested too deeply all raise "Failed to import
// UFO " and the path, or "Required file is missing: " and the path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "fontdata/fontdatatypes.h"
#include "foundation/datetime.h"
#include "foundation/objectex.h"
#include "foundation/xmldocument.h"

namespace vf {

class TUFOReader;

// Deeper nesting than any UFO file needs; a document past it is refused.
constexpr int kMaxUFONesting = 64;
// The most bytes of a value's text that a refusal message shows.
constexpr size_t kMessageTextLimit = 200;

// Loads aPath into aDocument as described above. aRequired: a missing file
// raises "Required file is missing: "; otherwise the answer is false and the
// document stays empty.
bool LoadUFODocument(pugi::xml_document& aDocument, const std::string& aPath, bool aRequired,
                     TXmlDocumentType aDocumentType, TExceptionClass aError);

// The nodes that count as children (see above), in document order.
std::vector<pugi::xml_node> ChildNodes(pugi::xml_node aParent);
// The text of a node: its own for a text node, else the text of its direct
// text children joined.
std::string NodeText(pugi::xml_node aNode);

class TBaseXML : public TObjectEx {
public:
  std::string ClassName() const override { return "TBaseXML"; }

  // Nothing when aElement exists and is named aName; else "%s not found".
  void CheckElementName(pugi::xml_node aElement, std::string_view aName) const;
  // The first child element of that name; "%s not found" when there is none.
  pugi::xml_node FindChildElement(pugi::xml_node aParent, std::string_view aName) const;
  // The attribute of that name; "%s not found" when there is none.
  pugi::xml_attribute FindAttribute(pugi::xml_node aElement, std::string_view aName) const;

  // The typed value readers of a property-list value element.
  std::string ReadString(pugi::xml_node aValue) const;
  int32_t ReadInteger(pugi::xml_node aValue, bool aAllowNegative) const;
  // An integer, or a real rounded half to even.
  int32_t ReadIntegerOrReal(pugi::xml_node aValue, bool aAllowNegative) const;
  double ReadNumber(pugi::xml_node aValue) const;
  // A string "yyyy/mm/dd hh:nn:ss".
  TDateTime ReadDate(pugi::xml_node aValue) const;
  // An array of bit numbers: bit (n mod 32) for each n.
  uint32_t ReadBitSet(pugi::xml_node aValue) const;
  // An array of bit numbers aLowest..aHighest (at most 127) into four words.
  std::array<uint32_t, 4> ReadBitRanges(pugi::xml_node aValue, int32_t aLowest, int32_t aHighest) const;
  // An array of exactly aExpectedCount non-negative integers.
  std::vector<int32_t> ReadIntegerList(pugi::xml_node aValue, int32_t aExpectedCount) const;
  // The text "red,green,blue,alpha" (each 0..1) as ARGB.
  TAlphaColor ReadColor(pugi::xml_node aValue) const;
  int32_t CheckRange(int32_t aValue, int32_t aMinimum, int32_t aMaximum) const;

  // Raises aFormat with the element's name and its (cut) text.
  [[noreturn]] void RaiseValueError(std::string_view aFormat, pugi::xml_node aValue) const;
};

// A handler for one dict element: Process checks it, then hands each
// key/value pair to ProcessPair between BeforeDict and AfterDict.
class TBaseDict : public TBaseXML {
public:
  std::string ClassName() const override { return "TBaseDict"; }
  void Process(pugi::xml_node aDict);

protected:
  virtual void BeforeDict() {}
  virtual void AfterDict() {}
  virtual void ProcessPair(pugi::xml_node aKey, pugi::xml_node aValue) = 0;
};

// A dict whose pairs go to a function; its errors have aError's class.
class TDictPairs : public TBaseDict {
public:
  TDictPairs(TExceptionClass aError, std::function<void(pugi::xml_node, pugi::xml_node)> aPair)
      : fError(aError), fPair(std::move(aPair)) {}
  TExceptionClass ExceptionClass() const override { return fError; }

protected:
  void ProcessPair(pugi::xml_node aKey, pugi::xml_node aValue) override { fPair(aKey, aValue); }

private:
  TExceptionClass fError;
  std::function<void(pugi::xml_node, pugi::xml_node)> fPair;
};

// A dict handler of the UFO importer that created it.
class TBaseDictUFO : public TBaseDict {
public:
  explicit TBaseDictUFO(TUFOReader& aUFOImporter) : fUFOImporter(aUFOImporter) {}

protected:
  TUFOReader& fUFOImporter;
};

}  // namespace vf
