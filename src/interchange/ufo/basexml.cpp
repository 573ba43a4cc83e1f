/*
 * Turns the markup of a UFO file into checked values. LoadUFODocument fills a pugixml document,
 * TBaseDict::Process walks a dict pair by pair, and each Read method converts one value element.
 * The readers share a few helpers: ChildNodes picks the nodes that count, NodeText joins the text,
 * and DecimalInteger or DotNumber converts it. Wrong structure goes out through RaiseError, while
 * text that does not convert throws EConvertError directly. The readers keep no state between
 * calls, so their order is free.
 */
#include "interchange/ufo/basexml.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "foundation/codepointnotation.h"
#include "foundation/colorhelpers.h"
#include "foundation/format.h"
#include "foundation/translationfiles.h"

namespace vf {

namespace {

// No UFO file comes near this; a larger one is refused before it is read.
constexpr size_t kMaxUFOFileSize = size_t{1} << 30;

// The cast matters: where char is signed, the bytes of non-ASCII UTF-8 letters are negative and
// would pass for blanks. Control characters count as white space, and empty text is blank.
bool IsBlankText(const char* aText) {
  for (const char* c = aText; *c; ++c)
    if (static_cast<unsigned char>(*c) > ' ') return false;
  return true;
}

// Text that is not blank counts, so stray words inside a dict or array reach the callers' checks
// instead of being dropped.
bool CountsAsChild(pugi::xml_node aNode) {
  switch (aNode.type()) {
    case pugi::node_element: return true;
    case pugi::node_pcdata:
    case pugi::node_cdata: return !IsBlankText(aNode.value());
    default: return false;
  }
}

// The deepest element nesting, walked without recursion.
int ElementDepth(const pugi::xml_document& aDocument) {
  // depth is the number of steps below the document's own children, so an element found at depth d
  // is nested d + 1 deep. An empty document gives 0.
  int depth = 0, deepest = 0;
  pugi::xml_node n = aDocument.first_child();
  while (n) {
    if (n.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
    if (n.first_child()) {
      n = n.first_child();
      ++depth;
      // One step past the limit is enough to refuse the document, so the rest of the tree is not
      // walked.
      if (depth > kMaxUFONesting) return depth;
      continue;
    }
    // Climbs to the nearest ancestor that has a next sibling. Reaching the document node means
    // that the whole tree has been visited.
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
      if (n == aDocument) return deepest;
    }
    if (n) n = n.next_sibling();
  }
  return deepest;
}

// The text for a message: at most kMessageTextLimit bytes, never cutting a
// UTF-8 sequence.
std::string MessageText(const std::string& aText) {
  if (aText.size() <= kMessageTextLimit) return aText;
  // A byte of the form 10xxxxxx continues a character, so the cut moves back to that character's
  // first byte. With a two-byte letter at 199 and 200 the cut falls at 199 and the letter goes as
  // a whole.
  size_t end = kMessageTextLimit;
  while (end > 0 && (static_cast<unsigned char>(aText[end]) & 0xC0) == 0x80) --end;
  return aText.substr(0, end) + "...";
}

// The result points into the caller's text, which must outlive it. Blank text gives an empty view.
std::string_view TrimView(std::string_view aText) {
  size_t b = 0, e = aText.size();
  while (b < e && static_cast<unsigned char>(aText[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(aText[e - 1]) <= ' ') --e;
  return aText.substr(b, e - b);
}

int32_t DecimalInteger(const std::string& aText) {
  std::string_view t = TrimView(aText);
  // from_chars accepts neither leading white space nor a plus sign, so both are removed first.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 10);
  // All the text must be used up: "12.0" stops at the point and is refused. 2147483648 is refused
  // through ec, as it does not fit 32 bits.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    throw EConvertError(SafeFormat("'%s' is not a valid integer value", {MessageText(aText)}));
  return value;
}

double DotNumber(const std::string& aText) {
  double value = 0;
  // The finite test also protects RoundedInteger: a NaN would pass both of its range comparisons
  // and reach the cast.
  if (!TryTextToFloatDotSep(aText, value) || !std::isfinite(value))
    throw EConvertError(SafeFormat("'%s' is not a valid floating point value", {MessageText(aText)}));
  return value;
}

int32_t RoundedInteger(double aValue, const std::string& aText) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested before the cast
  // because casting a double that does not fit is undefined.
  const double r = std::nearbyint(aValue);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
    throw EConvertError(SafeFormat("'%s' is not a valid integer value", {MessageText(aText)}));
  return static_cast<int32_t>(r);
}

}  // namespace

bool LoadUFODocument(pugi::xml_document& aDocument, const std::string& aPath, bool aRequired,
                     TXmlDocumentType aDocumentType, TExceptionClass aError) {
  const std::source_location here = std::source_location::current();
  // Emptied first, so that no exit leaves the tree of an earlier load behind.
  aDocument.reset();
  const std::string failed = "Failed to import UFO " + aPath;
  std::string bytes;
  // Read first, ask whether the file is there only when that fails: one
  // system call less per file of a large layer.
  try {
    bytes = ReadFileLimited(aPath, kMaxUFOFileSize, aError);
  } catch (const std::exception&) {
    std::error_code ec;
    // With an error code the query answers false instead of throwing. A folder at this path
    // therefore counts as missing, while a file that is there but cannot be read raises the
    // general message below, even when it is not required.
    if (!std::filesystem::is_regular_file(aPath, ec)) {
      if (aRequired) aError("Required file is missing: " + aPath, here);
      return false;
    }
    aError(failed, here);
  }
  try {
    LoadXmlDocument(aDocument, bytes, aPath, aError, aDocumentType);
  } catch (const std::exception&) {
    // A failed parse can leave part of a tree, which a caller that catches the error must not
    // find.
    aDocument.reset();
    aError(failed, here);
  }
  if (ElementDepth(aDocument) > kMaxUFONesting) {
    aDocument.reset();
    aError(failed, here);
  }
  return true;
}

// The nodes are handles into the document and stay valid only while it lives and is not reset. A
// null parent gives an empty list.
std::vector<pugi::xml_node> ChildNodes(pugi::xml_node aParent) {
  std::vector<pugi::xml_node> children;
  for (pugi::xml_node n = aParent.first_child(); n; n = n.next_sibling())
    if (CountsAsChild(n)) children.push_back(n);
  return children;
}

// A comment splits text into several nodes, hence the joining: 12, a comment and 34 read as 1234.
// Text inside nested elements is left out.
std::string NodeText(pugi::xml_node aNode) {
  if (aNode.type() == pugi::node_pcdata || aNode.type() == pugi::node_cdata) return aNode.value();
  std::string text;
  for (pugi::xml_node n = aNode.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
  return text;
}

// --- TBaseXML

void TBaseXML::CheckElementName(pugi::xml_node aElement, std::string_view aName) const {
  if (!aElement || aElement.type() != pugi::node_element || aName != aElement.name())
    RaiseError("%s not found", {std::string(aName)});
}

pugi::xml_node TBaseXML::FindChildElement(pugi::xml_node aParent, std::string_view aName) const {
  pugi::xml_node child;
  for (pugi::xml_node n = aParent.first_child(); n && !child; n = n.next_sibling())
    if (n.type() == pugi::node_element && aName == n.name()) child = n;
  // When nothing matched, child is a null node, and this check raises the "not found" message for
  // it.
  CheckElementName(child, aName);
  return child;
}

pugi::xml_attribute TBaseXML::FindAttribute(pugi::xml_node aElement, std::string_view aName) const {
  for (pugi::xml_attribute a = aElement.first_attribute(); a; a = a.next_attribute())
    if (aName == a.name()) return a;
  RaiseError("%s not found", {std::string(aName)});
}

void TBaseXML::RaiseValueError(std::string_view aFormat, pugi::xml_node aValue) const {
  RaiseError(aFormat, {std::string(aValue.name()), MessageText(NodeText(aValue))});
}

std::string TBaseXML::ReadString(pugi::xml_node aValue) const {
  if (aValue.type() != pugi::node_element || std::string_view(aValue.name()) != "string")
    RaiseValueError("Expecting a string: %s - %s", aValue);
  const std::string text = NodeText(aValue);
  const std::string_view t = TrimView(text);
  std::string result;
  result.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    // A lone CR, a lone LF and a CR LF pair each become one CR LF, so the result can be longer
    // than the text reserved for.
    if (t[i] == '\r' || t[i] == '\n') {
      result += "\r\n";
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else {
      result += t[i];
    }
  }
  return result;
}

int32_t TBaseXML::ReadInteger(pugi::xml_node aValue, bool aAllowNegative) const {
  if (aValue.type() != pugi::node_element || std::string_view(aValue.name()) != "integer")
    RaiseValueError("Expecting an integer: %s - %s", aValue);
  const int32_t value = DecimalInteger(NodeText(aValue));
  if (value < 0 && !aAllowNegative) RaiseValueError("Negative integer value not allowed: %s - %s", aValue);
  return value;
}

int32_t TBaseXML::ReadIntegerOrReal(pugi::xml_node aValue, bool aAllowNegative) const {
  // A node that is no element gets an empty name and so ends in the error branch.
  const std::string_view name = aValue.type() == pugi::node_element ? aValue.name() : "";
  int32_t value = 0;
  if (name == "integer") {
    value = DecimalInteger(NodeText(aValue));
  } else if (name == "real") {
    const std::string text = NodeText(aValue);
    value = RoundedInteger(DotNumber(text), text);
  } else {
    RaiseValueError("Expecting an integer or real: %s - %s", aValue);
  }
  // Tested after rounding, so a real of -0.4 becomes 0 and passes where negative values are
  // refused, while -0.6 becomes -1 and raises.
  if (value < 0 && !aAllowNegative) RaiseValueError("Negative integer value not allowed: %s - %s", aValue);
  return value;
}

double TBaseXML::ReadNumber(pugi::xml_node aValue) const {
  const std::string_view name = aValue.type() == pugi::node_element ? aValue.name() : "";
  if (name == "integer") return DecimalInteger(NodeText(aValue));
  if (name != "real") RaiseValueError("Expecting a value: %s - %s", aValue);
  return DotNumber(NodeText(aValue));
}

TDateTime TBaseXML::ReadDate(pugi::xml_node aValue) const {
  if (aValue.type() != pugi::node_element || std::string_view(aValue.name()) != "string")
    RaiseValueError("Expecting a string: %s - %s", aValue);
  const std::string text = NodeText(aValue);
  TDateTime value = 0;
  if (!TryTextToDateTime(text, '/', false, value))
    throw EConvertError(SafeFormat("'%s' is not a valid date and time", {MessageText(text)}));
  return value;
}

uint32_t TBaseXML::ReadBitSet(pugi::xml_node aValue) const {
  if (aValue.type() != pugi::node_element || std::string_view(aValue.name()) != "array")
    RaiseValueError("Expecting bit numbers: %s - %s", aValue);
  uint32_t bits = 0;
  // Negative numbers are refused by ReadInteger, which keeps the shift within 0 to 31. The numbers
  // 1 and 33 both set bit 1; an empty array gives 0.
  for (pugi::xml_node child : ChildNodes(aValue)) bits |= uint32_t{1} << (ReadInteger(child, false) % 32);
  return bits;
}

std::array<uint32_t, 4> TBaseXML::ReadBitRanges(pugi::xml_node aValue, int32_t aLowest, int32_t aHighest) const {
  if (aValue.type() != pugi::node_element || std::string_view(aValue.name()) != "array")
    RaiseValueError("Expecting bit numbers: %s - %s", aValue);
  std::array<uint32_t, 4> words{};
  for (pugi::xml_node child : ChildNodes(aValue)) {
    const int32_t n = ReadInteger(child, false);
    // The fixed bound of 127 keeps the word index below 4 whatever aHighest is.
    if (n < aLowest || n > aHighest || n > 127) RaiseError("Bit number out of range: %d", {n});
    // Bit 70, for example, goes to word 2 as its bit 6.
    words[static_cast<size_t>(n / 32)] |= uint32_t{1} << (n % 32);
  }
  return words;
}

std::vector<int32_t> TBaseXML::ReadIntegerList(pugi::xml_node aValue, int32_t aExpectedCount) const {
  if (aValue.type() != pugi::node_element || std::string_view(aValue.name()) != "array")
    RaiseValueError("Expecting array of integers: %s - %s", aValue);
  const std::vector<pugi::xml_node> children = ChildNodes(aValue);
  // Compared before any child is converted, so a list of the wrong length reports its count and
  // not a bad entry.
  if (children.size() != static_cast<size_t>(aExpectedCount)) RaiseError("Expecting %d integers", {aExpectedCount});
  std::vector<int32_t> values;
  values.reserve(children.size());
  for (pugi::xml_node child : children) values.push_back(ReadInteger(child, false));
  return values;
}

TAlphaColor TBaseXML::ReadColor(pugi::xml_node aValue) const {
  const std::string text = NodeText(aValue);
  std::array<uint8_t, 4> channels{};  // red, green, blue, alpha
  size_t start = 0;
  for (size_t i = 0; i < channels.size(); ++i) {
    const size_t comma = text.find(',', start);
    // A comma must follow each of the first three channels and none may follow the fourth. "1,0,0"
    // fails at the third channel, where the comma is missing.
    if ((comma == std::string::npos) != (i + 1 == channels.size()))
      throw EConvertError(SafeFormat("'%s' is not a valid colour", {MessageText(text)}));
    const double v = DotNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // A value outside 0 to 1 gives 0, not the nearer end. 0.5 becomes 127.5 and rounds to 128.
    channels[i] = v >= 0 && v <= 1 ? static_cast<uint8_t>(std::nearbyint(v * 255)) : 0;
    start = comma + 1;
  }
  return MakeARGB(channels[0], channels[1], channels[2], channels[3]);
}

int32_t TBaseXML::CheckRange(int32_t aValue, int32_t aMinimum, int32_t aMaximum) const {
  if (aValue < aMinimum || aValue > aMaximum) RaiseError("Integer out of range: %d [%d-%d]", {aValue, aMinimum, aMaximum});
  return aValue;
}

// --- TBaseDict

void TBaseDict::Process(pugi::xml_node aDict) {
  CheckElementName(aDict, "dict");
  const std::vector<pugi::xml_node> children = ChildNodes(aDict);
  // An odd count means a key without a value. It is refused before BeforeDict, so the handler has
  // not started.
  if (children.size() % 2 != 0) RaiseError("Not an even number of nodes in dict");
  BeforeDict();
  for (size_t i = 0; i < children.size(); i += 2) {
    // A wrong key raises here after the earlier pairs were handed over, and AfterDict then does
    // not run.
    CheckElementName(children[i], "key");
    ProcessPair(children[i], children[i + 1]);
  }
  AfterDict();
}

}  // namespace vf
