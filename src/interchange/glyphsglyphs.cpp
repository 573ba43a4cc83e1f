// The glyphs of a Glyphs source: the glyph files of a package, the glyphs
// themselves (names, code points, kerning groups, colours), and in a second
// pass their layers with metrics, paths, components and anchors, the colour,
// bracket and intermediate layers included.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <numbers>
#include <span>

#include "featurecode/fea/featokens.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/namingrules.h"
#include "fontdata/opentypetags.h"
#include "fontdata/tagsettings.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textlines.h"
#include "geometry/contour.h"
#include "interchange/glyphsparser.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace fs = std::filesystem;

namespace {

// A ligature anchor names its component; more components than this are
// refused, since each one below the named is stored as an empty anchor.
constexpr int32_t kMaxGlyphsLigatureComponents = 64;

// Curve kinds a path's node types ask for, as bits.
constexpr uint8_t kGlyphsCubic = 1, kGlyphsQuadratic = 2;

// Rounds before clamping and clamps before the cast, because converting a double beyond the
// int16_t range is undefined behaviour. An anchor at 40000 is stored as 32767 and one at -40000 as
// -32768.
int16_t GlyphsAnchorCoordinate(double aValue) {
  const double r = std::nearbyint(aValue);
  return static_cast<int16_t>(std::clamp(r, double{std::numeric_limits<int16_t>::min()},
                                         double{std::numeric_limits<int16_t>::max()}));
}

// Callers check ChildCount or the number of split parts before they index, and come here when it
// is too small. The item's Debug text leads the message.
[[noreturn]] void GlyphsRaiseOutOfRange(const std::string& aWhat, const TGlyphsItem& aItem) {
  throw EArgumentOutOfRangeException(
      SafeFormat("%s%s has too few elements", {aItem.Debug(), aWhat}));
}

// A coordinate or a transform value; beyond the reader's range is no font's.
double GlyphsNumber(TGlyphsItem& aItem) {
  const double value = aItem.ValueAsFloat();
  if (std::fabs(value) > kMaxGlyphsCoordinate)
    throw EConvertError(SafeFormat("'%s' is not a valid floating point value", {ShortTokenText(aItem.Value())}));
  return value;
}

// Wraps the text in a temporary item without a parent, so that numbers cut out of a format 2 text
// pass the same conversion and range check as numbers with an item of their own.
double GlyphsNumberText(const std::string& aText) {
  TGlyphsItem item(nullptr);
  item.SetValue(aText);
  return GlyphsNumber(item);
}

// The parts of a format 2 text "{a, b, ...}" (or "a b c" split at blanks).
std::vector<std::string> GlyphsSplit(std::string_view aText, char aSeparator) {
  // The loop runs while b <= size, so a trailing separator still yields a last, empty part: "1,2,"
  // gives "1", "2" and "". For the same reason an empty text split at commas gives one empty part,
  // not none.
  std::vector<std::string> parts;
  size_t b = 0;
  while (b <= aText.size()) {
    size_t e = aText.find(aSeparator, b);
    if (e == std::string_view::npos) e = aText.size();
    std::string_view part = aText.substr(b, e - b);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    // Empty parts between commas are kept so that the later values hold their positions. At a
    // blank separator they are dropped, so "10  20" with two blanks gives two parts.
    if (!part.empty() || aSeparator != ' ') parts.emplace_back(part);
    b = e + 1;
  }
  return parts;
}

// The kind a node type asks for: "c"/"cs" or "CURVE" cubic, "q"/"qs" or
// "QCURVE" quadratic.
uint8_t GlyphsNodeKind(std::string_view aType) {
  // The first letter decides, so the smooth forms and the long words need no table. Types starting
  // with any other letter, such as "o" or "OFFCURVE", return 0 and ask for no kind.
  if (aType.empty()) return 0;
  if (aType[0] == 'c' || aType[0] == 'C') return kGlyphsCubic;
  if (aType[0] == 'q' || aType[0] == 'Q') return kGlyphsQuadratic;
  return 0;
}

// The first character of a node's type word: the third element of a format
// 3 node, the third blank-separated part of a format 2 node text; 0 when
// there is none.
char GlyphsNodeTypeStart(TGlyphsItem& aNode, bool aFormat2) {
  if (!aFormat2) {
    if (aNode.ChildCount() < 3) return 0;
    const std::string& type = aNode.Children()[2].Value();
    return type.empty() ? 0 : type[0];
  }
  // Counts word starts instead of splitting, so no strings are built for a node. In "10 20 CURVE
  // SMOOTH" the starts are '1', '2' and 'C', and the third one is returned.
  const std::string& text = aNode.Value();
  int part = 0;
  bool inPart = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      inPart = false;
    } else if (!inPart) {
      inPart = true;
      if (++part == 3) return c;
    }
  }
  return 0;
}

// The kinds a path's nodes ask for.
uint8_t GlyphsPathKinds(TGlyphsItem& aNodes, bool aFormat2) {
  // The result is a set of bits: 0 when no node names a curve, one bit for a pure path, and both
  // bits for a mixed one. Callers compare with both bits to find the mix.
  uint8_t kinds = 0;
  for (const auto& node : aNodes.Children()) {
    const char c = GlyphsNodeTypeStart(*node, aFormat2);
    // The view has length 0 when there is no type, which GlyphsNodeKind answers with 0.
    kinds |= GlyphsNodeKind(std::string_view(&c, c ? 1 : 0));
  }
  return kinds;
}

const char* const kGlyphsMixedCurves = "Can not mix cubic with quadratic bezier curves";

// The six metric keys of a format 2 glyph or layer ("widthMetricsKey" only
// for layers) and of format 3, with the metric each sets.
struct TGlyphsMetricKey {
  const char* Key;
  TExpressionDestination Metric;
};
// ImportGlyph passes over the edAW entry of this table, while ImportLayerContent uses all three.
constexpr TGlyphsMetricKey kGlyphsMetricKeys2[] = {{"leftMetricsKey", TExpressionDestination::edLSB},
                                                   {"rightMetricsKey", TExpressionDestination::edRSB},
                                                   {"widthMetricsKey", TExpressionDestination::edAW}};
constexpr TGlyphsMetricKey kGlyphsMetricKeys3[] = {{"metricLeft", TExpressionDestination::edLSB},
                                                   {"metricRight", TExpressionDestination::edRSB},
                                                   {"metricWidth", TExpressionDestination::edAW},
                                                   {"metricBottom", TExpressionDestination::edBSB},
                                                   {"metricTop", TExpressionDestination::edTSB},
                                                   {"metricVertWidth", TExpressionDestination::edAH}};

// An item with children is a colour value, for which a tag is found through ForceColor. A single
// number is a tag index and is taken only from 0 to 11; outside that range the tag object is left
// as it was.
void GlyphsSetColor(TGlyphsItem& aColor, TTagSettings& aTags, TTagObject& aTag) {
  if (aColor.ChildCount() > 0) {
    aTag.SetTagIndex(aTags.ForceColor(aColor.ValueAsColor()));
    return;
  }
  const int32_t index = aColor.ValueAsInteger();
  if (index >= 0 && index < 12) aTag.SetTagIndex(index);
}

// The error of a glyph's reading again, with the glyph named.
template <class E>
[[noreturn]] void GlyphsRethrow(const E& aError, const std::string& aWhere) {
  // Builds a new exception of the static type E, so a handler for that type still catches it. The
  // position is copied separately, since the constructor takes only the message.
  E e(std::string(aError.what()) + aWhere);
  e.SetWhere(aError.Where());
  throw e;
}

}  // namespace

// Returns the text with each line break as CR LF, without a byte order mark, and with a final line
// break unless the text is empty. An aMaxSize of 0 means no limit.
std::string GlyphsReadSourceText(const std::string& aFileName, size_t aMaxSize) {
  std::error_code ec;
  // The size is asked for before loading, so a file over the limit is refused without being read
  // into memory. A failure here is reported as a file that can't be opened.
  const auto size = fs::file_size(aFileName, ec);
  if (ec) throw EFileNotFoundException(SafeFormat("Cannot open file \"%s\". %s", {aFileName, ec.message()}));
  if (aMaxSize > 0 && size > aMaxSize)
    throw EReadError(SafeFormat("The file %s is larger than %d MB", {aFileName, static_cast<int32_t>(aMaxSize >> 20)}));
  TMemoryStream stream;
  stream.LoadFromFile(aFileName);
  const auto* data = reinterpret_cast<const char*>(stream.Memory());
  std::string_view bytes(data, static_cast<size_t>(stream.Size()));
  std::string text;
  // These are the two UTF-16 byte order marks. Such a file has to be decoded, which ReadTextLines
  // does line by line; the loop further down works on bytes and suits only encodings where CR and
  // LF are single bytes.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    for (const std::string& line : ReadTextLines(stream, TTextDefaultEncoding::tdeUtf8)) text.append(line).append("\r\n");
    return text;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Leaves room for the added CR characters, about one for every 16 bytes. It is only an estimate:
  // a file with shorter lines makes the string grow.
  text.reserve(bytes.size() + bytes.size() / 16 + 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      text.append("\r\n");
      // A CR LF pair is one line break, so its LF is skipped. Without this each such pair would
      // become two line breaks and the line numbers in messages would double.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  if (!text.empty() && text.back() != '\n') text.append("\r\n");
  return text;
}

void TGlyphsParser::RaiseInternal(const std::string& aMessage) {
  fErrors->RaiseInternalError(aMessage);
}

// Runs aRun and, if it throws, adds the glyph and, for a package, its file to the message. With an
// empty name the entry's line number stands in, as in the first pass, where the name has not been
// read yet.
template <class Run>
void TGlyphsParser::InGlyph(TGlyphsItem& aEntry, const std::string& aGlyphName, Run&& aRun) {
  try {
    aRun();
  } catch (const ECompilerAborted&) {
    // An abort is no error of the glyph, so it passes through unchanged and gets no place added.
    throw;
  } catch (const Exception& e) {
    std::string where = " (glyph " + (aGlyphName.empty() ? std::to_string(aEntry.Line()) : aGlyphName);
    const auto file = fGlyphFiles.find(&aEntry);
    if (file != fGlyphFiles.end()) where += ", file " + file->second;
    where += ")";
    // Each test rethrows with the concrete type, because GlyphsRethrow creates the static type it
    // is given. The first match wins, so a type derived from another one in this chain has to come
    // before its base.
    if (const auto* p = dynamic_cast<const EParserException*>(&e)) GlyphsRethrow(*p, where);
    if (const auto* p = dynamic_cast<const EInternalParserError*>(&e)) GlyphsRethrow(*p, where);
    if (const auto* p = dynamic_cast<const ETokenWalkerEOFException*>(&e)) GlyphsRethrow(*p, where);
    if (const auto* p = dynamic_cast<const ETokenizerException*>(&e)) GlyphsRethrow(*p, where);
    if (const auto* p = dynamic_cast<const EConvertError*>(&e)) GlyphsRethrow(*p, where);
    if (const auto* p = dynamic_cast<const EArgumentOutOfRangeException*>(&e)) GlyphsRethrow(*p, where);
    if (const auto* p = dynamic_cast<const EFileNotFoundException*>(&e)) GlyphsRethrow(*p, where);
    // A cancelled progress is passed on as the original object, so that it is still recognised as
    // a cancellation.
    if (dynamic_cast<const EProgressThreadAborted*>(&e)) throw;
    // Every other type arrives at the handlers as a plain Exception, with the message and the
    // place kept.
    GlyphsRethrow(e, where);
  }
}

// --- the glyph files of a package

void TGlyphsParser::LoadPackageGlyphs(int32_t aFirstProgress, int32_t aLastProgress) {
  // Reads the glyph names from order.plist and parses one file per name in that order. The order
  // matters: it becomes the order of the children of "glyphs" and with it the glyph order of the
  // font.
  const fs::path folder(fPath);
  std::string text = GlyphsReadSourceText((folder / "order.plist").string());
  const size_t b = text.find_first_not_of(" \t\r\n");
  const size_t e = text.find_last_not_of(" \t\r\n");
  text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  // The item is added and remembered before the list is checked, so a package with an unusable or
  // empty list still has a "glyphs" item without children.
  TGlyphsItem& glyphs = fRoot->AddChild("glyphs", nullptr);
  fGlyphsItem = &glyphs;
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return;
  std::vector<std::string> names = GlyphsSplit(std::string_view(text).substr(1, text.size() - 2), ',');
  // "()" leaves an empty text between the brackets, which GlyphsSplit returns as one empty part;
  // it must not be taken for a glyph.
  if (names.size() == 1 && names[0].empty()) names.clear();
  const int32_t n = static_cast<int32_t>(names.size());
  for (int32_t i = 0; i < n; ++i) {
    CheckAbort();
    // Spreads the names evenly over the range and reaches aLastProgress at the last name. With a
    // range of 5 to 35 and three names the steps are 15, 25 and 35.
    UpdateProgress(aFirstProgress + static_cast<int32_t>(std::lround((i + 1) * double(aLastProgress - aFirstProgress) / n)));
    std::string_view trimmed = names[static_cast<size_t>(i)];
    // GlyphsSplit trims only blanks and tabs. In a list with one name per line the parts still
    // begin with the line break, as in "\r\nA", and it has to go before the quotes can be
    // recognised at the ends.
    while (!trimmed.empty() && std::string_view(" \t\r\n").find(trimmed.front()) != std::string_view::npos)
      trimmed.remove_prefix(1);
    while (!trimmed.empty() && std::string_view(" \t\r\n").find(trimmed.back()) != std::string_view::npos)
      trimmed.remove_suffix(1);
    const std::string name = DequoteString(trimmed, '"');
    // The file name comes only from the safe form of the glyph name.
    const std::string file = GlyphNameToFileName(name) + ".glyph";
    if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos || file == "." ||
        file.rfind("..", 0) == 0)
      RaiseError("The glyph name %s of order.plist gives no file name inside the package's glyphs folder", {name});
    ParseGlyphFile(glyphs, (folder / "glyphs" / file).string());
  }
}

// Reads one glyph file and adds an element for it. The reading stands outside InGlyph because its
// own errors already name the file.
void TGlyphsParser::ParseGlyphFile(TGlyphsItem& aGlyphs, const std::string& aFileName) {
  const std::string text = GlyphsReadSourceText(aFileName, kMaxGlyphsGlyphFileSize);
  TGlyphsItem& element = aGlyphs.AddChild(std::string(), nullptr);
  // Recorded before the parsing starts, since InGlyph looks the element up here to name the file
  // in an error.
  fGlyphFiles[&element] = aFileName;
  InGlyph(element, fs::path(aFileName).stem().string(), [&] {
    TGlyphsTokenizer tokenizer;
    tokenizer.Begin(text);
    DeferGlyphText(element, tokenizer, aFileName);
  });
}

// Walks the glyph's dictionary once to check its syntax and to note where it and its layers lie.
// No item tree is filled: only the text is kept in fText, and the span for the element in
// fDeferred.
void TGlyphsParser::DeferGlyphText(TGlyphsItem& aElement, TGlyphsTokenizer& aTokenizer, const std::string&) {
  auto walker = std::make_unique<TGlyphsTokenWalker>(aTokenizer, fErrors.get());
  // ReadDictionary reads through fWalker, so the file's walker takes its place for the time being.
  // The previous one waits in the local variable and has to be swapped back on both ways out, as
  // does the depth.
  std::swap(fWalker, walker);
  const int depth = fDepth;
  fDepth = 2;
  TGlyphsSpan span;
  try {
    fWalker->NextCheckEOF();
    fWalker->CheckPivotType(TGlyphsTokenType::ttCurlyBracketOpen, "{");
    const TGlyphsToken& open = *fWalker->Pivot();
    // The offsets are copied now because the walker moves on while the dictionary is read.
    span.Begin = open.Offset();
    span.Line = open.Line();
    span.Col = static_cast<int32_t>(open.Col());
    // fRecording points at a local variable, so it has to be null again before this method ends,
    // also when an exception leaves it.
    fRecording = &span;
    fRecordDepth = fDepth + 1;
    ReadDictionary(nullptr);
    fRecording = nullptr;
    // The pivot is the closing bracket here, and End lies one past it, so that End - Begin is the
    // length to copy.
    span.End = fWalker->Pivot()->Offset() + 1;
    fWalker->Drain();
  } catch (...) {
    std::swap(fWalker, walker);
    fDepth = depth;
    fRecording = nullptr;
    throw;
  }
  std::swap(fWalker, walker);
  fDepth = depth;
  // The file's text joins the kept text; the span moves with it.
  const std::u16string text = aTokenizer.TakeText();
  // fText holds UTF-16 units, and so do the offsets; they are not byte positions. The text goes to
  // the end, which leaves the spans stored earlier valid.
  const size_t base = fText.size();
  fText.append(text, span.Begin, span.End - span.Begin);
  // Shifts an offset of the file to the kept text. With 1000 units already kept and a glyph
  // beginning at 3, the offset 43 becomes 1000 + (43 - 3) = 1040.
  const auto moved = [&](uint32_t aOffset) { return static_cast<uint32_t>(base + (aOffset - span.Begin)); };
  // A LayersEnd of 0 means that no layers were recorded; those offsets stay 0 and must not be
  // shifted.
  if (span.LayersEnd > 0) {
    span.LayersBegin = moved(span.LayersBegin);
    span.LayersEnd = moved(span.LayersEnd);
  }
  // Begin is overwritten last, because the lambda holds the span by reference and still needs the
  // old Begin for every other offset.
  span.End = moved(span.End);
  span.Begin = static_cast<uint32_t>(base);
  fDeferred[&aElement] = span;
}

// --- the curve kind

void TGlyphsParser::ScanCurveKind(TGlyphsItem& aGlyph) {
  // The first path with a curve node decides the kind for the whole font, and later calls return
  // at once. Paths of straight lines decide nothing and are passed over.
  if (fCurveKindDecided) return;
  TGlyphsItem* layers = aGlyph.Children().Find("layers");
  if (!layers) return;
  const bool format2 = IsFormat2();
  for (const auto& layer : layers->Children()) {
    TGlyphsItem* shapes = layer->Children().Find(format2 ? "paths" : "shapes");
    if (!shapes) continue;
    for (const auto& shape : shapes->Children()) {
      TGlyphsItem* nodes = shape->Children().Find("nodes");
      if (!nodes) continue;
      const uint8_t kinds = GlyphsPathKinds(*nodes, format2);
      if (kinds == 0) continue;
      // Set before the check for a mix, so a mixed path ends the search too. Its error is only
      // stored here, and DetectCurveKind raises it later.
      fCurveKindDecided = true;
      if (kinds == (kGlyphsCubic | kGlyphsQuadratic)) {
        fCurveKindError = nodes->Debug() + kGlyphsMixedCurves + " (glyph " +
                          aGlyph.Children().ValueAsTextDef("glyphname", std::to_string(aGlyph.Line())) + ")";
        return;
      }
      // This kind goes to the paths that name no curve at all, so that they match the rest of the
      // font.
      fFallbackBezierCurve = kinds == kGlyphsQuadratic ? TBezierCurve::bcQuadraticTTF : TBezierCurve::bcCubicCFF;
      return;
    }
  }
}

void TGlyphsParser::DetectCurveKind(TGlyphsItem& aGlyphs) {
  // Usually ends at the first entry, as ImportGlyphs has scanned the glyphs already. It goes
  // through them again only while no curve was found.
  for (const auto& entry : aGlyphs.Children()) {
    if (fCurveKindDecided) break;
    TGlyphsItem& glyph = Expand(*entry);
    ScanCurveKind(glyph);
    Collapse(glyph);
  }
  // Raised even when the first pass found the mix, which places the error at the start of the
  // second pass.
  if (!fCurveKindError.empty()) RaiseInternal(fCurveKindError);
}

// --- first pass: the glyphs

void TGlyphsParser::ImportGlyphs(TGlyphsItem& aGlyphs) {
  // Makes one container per entry, in source order. ImportGlyphLayers pairs entry i with font[i]
  // and relies on this. The name index has to be complete before any layer is read, because a
  // component may refer to a glyph that comes later.
  TFontContainer& font = Font();
  const int count = aGlyphs.ChildCount();
  fGlyphsByName.clear();
  fGlyphsByName.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CheckAbort();
    // Moves from 35 to at most 39, by integer division: entry 400 of 1000 gives 35 + 2000 / 1000 =
    // 37.
    if (count > 1) UpdateProgress(35 + i * 5 / count);
    TGlyphsItem& entry = aGlyphs.Children()[i];
    TGlyphContainer& glyph = *font.AddGlyph();
    InGlyph(entry, std::string(), [&] {
      // The layers only while they may still decide the curve kind.
      Expand(entry, fCurveKindDecided);
      ImportGlyph(entry, glyph);
      // The curve kind is decided while the glyph is at hand; the paths that
      // mix kinds are reported with the layers.
      ScanCurveKind(entry);
    });
    Collapse(entry);
    // emplace keeps an existing entry, so of two glyphs with the same name the first is the one
    // components find. The index holds plain pointers and owns nothing.
    fGlyphsByName.emplace(glyph.Name(), &glyph);
  }
}

void TGlyphsParser::ImportGlyph(TGlyphsItem& aEntry, TGlyphContainer& aGlyph) {
  TFontContainer& font = Font();
  const TGlyphsItems& keys = aEntry.Children();
  aGlyph.SetName(keys.ValueAsText("glyphname"));
  TGlyphsItem* item = nullptr;
  // A missing key leaves the glyph exported, and so does "1"; every other value turns the export
  // off.
  if (keys.Find("export", item) && item->Value() != "1") aGlyph.SetExportOptions(TGlyphExportOptions{TGlyphExportOption::eoNone});
  if (keys.Find("color", item)) GlyphsSetColor(*item, font.Tags(), aGlyph.TagObject());
  if (keys.Find("unicode", item)) {
    // The same number means different characters in the two formats: format 2 writes code points
    // in hexadecimal, so "0041" is 65, while format 3 writes 65 itself.
    const auto add = [&](TGlyphsItem& aValue, bool aHex) {
      const int32_t code = aHex ? aValue.ValueAsHex() : aValue.ValueAsInteger();
      // 0x10FFFF is the last code point of Unicode. The check comes before AddCharacter, so no
      // value outside the range enters the character map.
      if (code < 0 || code > 0x10FFFF)
        throw EConvertError(SafeFormat("'%s' is not a valid code point", {ShortTokenText(aValue.Value())}));
      font.AddCharacter(code, aGlyph.GlyphIndex());
    };
    const bool hex = IsFormat2();
    if (item->ChildCount() > 0) {
      for (const auto& element : item->Children()) add(*element, hex);
    } else if (hex) {
      // A format 2 glyph with several code points may have them in one text: "0041,0061" adds 65
      // and 97.
      for (const std::string& part : GlyphsSplit(item->Value(), ',')) {
        TGlyphsItem code(nullptr);
        code.SetValue(part);
        add(code, true);
      }
    } else {
      add(*item, false);
    }
  }
  // A glyph's left group kerns it as the right side of a pair.
  const char* const left = IsFormat2() ? "leftKerningGroup" : "kernLeft";
  const char* const right = IsFormat2() ? "rightKerningGroup" : "kernRight";
  if (keys.Find(left, item)) {
    fKernClasses->ForceByName("MMK_R_" + item->Value())->AddUniqueByGlyph(&aGlyph);
    // In the pair, first is the group the glyph has as the left side and second the one it has as
    // the right side, so the left group goes into second.
    fKerningGroups[aGlyph.Name()].second = item->Value();
  }
  if (keys.Find(right, item)) {
    fKernClasses->ForceByName("MMK_L_" + item->Value())->AddUniqueByGlyph(&aGlyph);
    fKerningGroups[aGlyph.Name()].first = item->Value();
  }
  if (IsFormat2()) {
    for (const TGlyphsMetricKey& key : kGlyphsMetricKeys2)
      if (key.Metric != TExpressionDestination::edAW && keys.Find(key.Key, item))
        aGlyph.SetExpression(key.Metric, item->ValueAsMetric(aGlyph.Name(), false));
  } else {
    for (const TGlyphsMetricKey& key : kGlyphsMetricKeys3)
      if (keys.Find(key.Key, item)) aGlyph.SetExpression(key.Metric, item->ValueAsMetric(aGlyph.Name(), false));
  }
}

// --- second pass: the layers

void TGlyphsParser::ImportGlyphLayers(TGlyphsItem& aGlyphs) {
  // The glyph count is taken from the source before the loop. Colour and bracket glyphs made on
  // the way add to the font, but have no entry of their own and must not be visited.
  TFontContainer& font = Font();
  // Has to come before any layer, since the path import falls back on the kind it settles.
  DetectCurveKind(aGlyphs);
  const int count = aGlyphs.ChildCount();
  for (int i = 0; i < count && i < font.Count(); ++i) {
    CheckAbort();
    if (count > 1) UpdateProgress(65 + i * 10 / count);
    TGlyphsItem& entry = aGlyphs.Children()[i];
    TGlyphContainer& glyph = *font[i];
    InGlyph(entry, glyph.Name(), [&] {
      Expand(entry);
      // The numbering starts anew for each glyph, giving "A.clr0", "A.clr1", then "B.clr0".
      fColorIndex = 0;
      // The alternates belong to one glyph and are forgotten with the next one. The rule sets in
      // fRuleVariations stay, so that glyphs with equal rules share one variation.
      fBracketGlyphs.clear();
      TGlyphsItem& layers = entry.Children().Needed("layers");
      for (const auto& layer : layers.Children()) ImportLayer(*layer, glyph);
      // An alternate glyph takes the master layers of the masters that have
      // no layer of its rules.
      for (auto& [variation, bracket] : fBracketGlyphs) {
        // With masters Light and Bold and a bracket layer for Bold only, Filled holds Bold. This
        // loop then gives the alternate the ordinary Light layer, so that it has an outline in
        // both masters.
        for (const auto& layer : layers.Children()) {
          TGlyphsItem* id = layer->Children().Find("layerId");
          TFontMaster* master = nullptr;
          if (!id || !font.FontMasters().FindByID(id->Value(), master)) continue;
          // Skips the masters already served; otherwise the ordinary layer would be imported on
          // top of the bracket layer.
          if (std::find(bracket.Filled.begin(), bracket.Filled.end(), master) != bracket.Filled.end()) continue;
          bracket.Filled.push_back(master);
          ImportLayerContent(*layer, *bracket.Glyph, *master);
        }
      }
    });
    Collapse(entry);
  }
  fBracketGlyphs.clear();
  // Done once at the end, when the variations of all glyphs are known.
  font.GetFeatureSet().SplitOverlappingVariations();
}

// Makes a glyph that has no entry in the source and enters it in the name index, so that
// GlyphNamed finds it. An older glyph of the same name keeps its place there.
TGlyphContainer& TGlyphsParser::NewGlyph(const std::string& aName) {
  TGlyphContainer& glyph = *Font().AddGlyph();
  glyph.SetName(aName);
  fGlyphsByName.emplace(glyph.Name(), &glyph);
  return glyph;
}

// Returns null for an unknown name; the component imports drop such a component.
TGlyphContainer* TGlyphsParser::GlyphNamed(const std::string& aName) const {
  const auto found = fGlyphsByName.find(aName);
  return found == fGlyphsByName.end() ? nullptr : found->second;
}

// Sorts a layer by its keys. An ID of a master makes it that master's layer. Otherwise it needs an
// associated master and attributes, of which the first found counts: colour, then axis rules, then
// coordinates. Layers that fit none of these are ignored.
void TGlyphsParser::ImportLayer(TGlyphsItem& aLayer, TGlyphContainer& aGlyph) {
  TFontContainer& font = Font();
  TFontMasters& masters = font.FontMasters();
  const TGlyphsItems& keys = aLayer.Children();
  TGlyphsItem* item = nullptr;
  TFontMaster* master = nullptr;
  if (keys.Find("layerId", item) && masters.FindByID(item->Value(), master)) {
    ImportLayerContent(aLayer, aGlyph, *master);
    return;
  }
  TGlyphsItem* attr = nullptr;
  if (!keys.Find("associatedMasterId", item) || !masters.FindByID(item->Value(), master) || !keys.Find("attr", attr))
    return;
  const TGlyphsItems& attributes = attr->Children();
  if (attributes.Find("colorPalette", item)) {
    const int32_t entry = item->ValueAsInteger();
    // Checked before the glyph is made, so a layer with an unusable palette entry leaves no empty
    // glyph behind and uses up no number.
    if (!font.Palettes().ValidEntryIndex(entry)) return;
    TGlyphContainer& layerGlyph = NewGlyph(aGlyph.Name() + ".clr" + std::to_string(fColorIndex++));
    aGlyph.ColorGlyphs().Add(&layerGlyph, entry);
    ImportLayerContent(aLayer, layerGlyph, *master);
  } else if (attributes.Find("axisRules", item)) {
    TOpenTypeFeatureVariation* variation = nullptr;
    // Equal rules give the same variation, so the bracket layers of several masters meet in one
    // alternate glyph.
    TGSUBSimpleList& substitutions = ImportAxisRules(*item, variation);
    auto bracket = fBracketGlyphs.find(variation);
    if (bracket == fBracketGlyphs.end()) {
      // One alternate glyph per rule set: ".BRACKET", then ".BRACKET.1", ...
      std::string name = aGlyph.Name() + ".BRACKET";
      // The number is the count of alternates the glyph has so far: none for the first, then ".1"
      // for the second.
      if (!fBracketGlyphs.empty()) name += "." + std::to_string(fBracketGlyphs.size());
      TGlyphContainer* glyph = GlyphNamed(name);
      if (!glyph) glyph = &NewGlyph(name);
      bracket = fBracketGlyphs.emplace(variation, TGlyphsBracket{glyph, {}}).first;
      TGlyphClassList& classes = font.GetFeatureSet().GlyphClasses();
      auto added = std::make_unique<TGSUBSimpleItem>(&font.GetFeatureSet());
      added->fInput->Add(classes.ForceByGlyph(&aGlyph));
      added->fOutput->Add(classes.ForceByGlyph(glyph));
      // The input is looked up first, so that the list doesn't get a second substitution for the
      // same glyph.
      if (!substitutions.InputExists(*added)) substitutions.Add(std::move(added));
    }
    // Tells ImportGlyphLayers that this master needs no ordinary layer in the alternate.
    bracket->second.Filled.push_back(master);
    ImportLayerContent(aLayer, *bracket->second.Glyph, *master);
  } else if (attributes.Find("coordinates", item)) {
    TVarCoordinates coordinates;
    if (!item->TryValueAsCoordinates(font.VariationAxes(), coordinates)) return;
    TFontMaster* at = nullptr;
    // A master made for a location is found again by its coordinates, so other glyphs with a layer
    // there share it. The limit is checked only when a new one is needed.
    if (!masters.FindByCoordinates(coordinates, at)) {
      if (masters.Count() >= kMaxGlyphsMasters)
        RaiseError("More than %d masters, at line %d", {kMaxGlyphsMasters, aLayer.Line()});
      TVarTuple tuple;
      // The new master starts at the default location. It takes its metrics from the associated
      // master, as the layer brings none for the font, and only then gets its own coordinates.
      font.VariationAxes().DefaultTuple(tuple);
      at = &masters.AddMaster(tuple);
      at->Metrics().Assign(master->Metrics());
      at->MetricsEx() = master->MetricsEx();
      at->SetCoordinates(coordinates);
      masters.ForceIntermediate(*at);
    }
    ImportLayerContent(aLayer, aGlyph, *at);
  }
}

// Turns the rules into conditions and returns the substitution list that applies under them, with
// the variation in aVariation. Equal conditions lead to the same list; new ones create a
// variation, a feature and a lookup.
TGSUBSimpleList& TGlyphsParser::ImportAxisRules(TGlyphsItem& aRules, TOpenTypeFeatureVariation*& aVariation) {
  TFontContainer& font = Font();
  TOpenTypeFeatureSet& features = font.GetFeatureSet();
  TVariationAxes& axes = font.VariationAxes();
  // Element i belongs to axis i, so more elements than axes would index past the last axis. Fewer
  // are allowed, and the remaining axes stay free.
  if (aRules.ChildCount() > axes.Count())
    throw EArgumentOutOfRangeException(
        SafeFormat("%saxisRules has %d elements for %d axes", {aRules.Debug(), aRules.ChildCount(), axes.Count()}));
  if (!fAxesValuesReady) {
    // The axes' ranges follow the masters.
    font.UpdateAxesValues();
    fAxesValuesReady = true;
  }
  TVarConditions conditions(&features);
  for (int i = 0; i < aRules.ChildCount(); ++i) {
    TVariationAxis& axis = axes[i];
    const TGlyphsItems& rule = aRules.Children()[i].Children();
    // A side that is not given stays at the axis's own limit: with an axis from 100 to 900 and
    // only a min that maps to 600, the condition is 600 to 900. The rule's numbers are design
    // space values and are converted, while the limits are user values already.
    double lo = axis.minValue, hi = axis.maxValue;
    TGlyphsItem* item = nullptr;
    bool given = false;
    if (rule.Find("min", item)) {
      lo = axis.DesignSpaceToUser(GlyphsNumber(*item));
      given = true;
    }
    if (rule.Find("max", item)) {
      hi = axis.DesignSpaceToUser(GlyphsNumber(*item));
      given = true;
    }
    // A rule without min and max sets no condition; a condition over the full range would keep
    // equal rule sets from matching.
    if (given) conditions.AddConditionUser(&axis, lo, hi);
  }
  for (const auto& [variation, list] : fRuleVariations)
    if (variation->fConditions.Matches(conditions)) {
      aVariation = variation;
      return *list;
    }
  TOpenTypeFeatureVariation* variation = features.fVariations.AddVariation();
  variation->fConditions.Assign(conditions);
  const uint32_t tag = TagToOTTag(fFeatureEnum);
  const std::string replacedName = FeatureTagToIdentifier(tag) + "1";
  // A feature variation works by exchanging one feature for another, so there has to be a feature
  // to exchange. It is made once without lookups, so it changes nothing where no conditions hold,
  // and all rule sets share it.
  TOpenTypeFeature* replaced = features.fFeatures.FindByName(replacedName);
  if (!replaced) {
    replaced = features.AddFeature(tag, false);
    replaced->SetName(replacedName);
    features.AddFeatureToAll(replaced);
  }
  TOpenTypeFeature* substitute = features.AddFeature(tag, false);
  // Every substitute has the same tag as the replaced feature, so its name has to be made unique
  // to keep it apart from the others.
  features.fFeatures.ForceUniqueName(*substitute);
  auto* lookup = features.AddLookup<TGSUBSingleLookup>();
  features.fLookups.ForceUniqueName(*lookup, true);
  substitute->fLookups.Add(lookup);
  auto* subtable = static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->AddSubTable());
  variation->fSubstitutions.AddSubstitution(replaced, substitute);
  // Keeps the address of the subtable's own list, to which later glyphs with the same rules add
  // their substitutions.
  fRuleVariations.emplace_back(variation, &subtable->Items());
  aVariation = variation;
  return subtable->Items();
}

// Fills the glyph's layer for one master. The same code serves master, colour, bracket and
// intermediate layers; ImportLayer chooses the glyph and the master.
void TGlyphsParser::ImportLayerContent(TGlyphsItem& aLayer, TGlyphContainer& aGlyph, TFontMaster& aMaster) {
  TFontContainer& font = Font();
  const TGlyphsItems& keys = aLayer.Children();
  TGlyphLayerMaster& layer = aGlyph.Layers().ForceMaster(&aMaster, false);
  TGlyphsItem* item = nullptr;
  TGlyphsItem* background = nullptr;
  if (keys.Find("background", background) && background->Children().Find("shapes", item))
    ImportShapes(*item, layer.Mask().Outline().Elements(), true);
  if (keys.Find("width", item)) layer.Metrics().InitAW(GlyphsNumber(*item));
  TGlyphsItem* origin = nullptr;
  // Vertical metrics are set only when both keys are there, and one such layer marks the whole
  // font as having them.
  if (keys.Find("vertOrigin", origin) && keys.Find("vertWidth", item)) {
    font.SetIncludesVertical(true);
    // The origin counts down from the ascender.
    layer.Metrics().SetVerticalOffset(aMaster.Metrics().f_hasc - GlyphsNumber(*origin));
    layer.Metrics().InitAH(GlyphsNumber(*item));
  }
  if (keys.Find("color", item)) GlyphsSetColor(*item, font.Tags(), layer.TagObject());
  // Lets each metric with an expression on the glyph follow it. This has to run before the layer's
  // own keys are read at the end, which switch their metrics to the layer.
  for (int m = 0; m < TOutlineMetrics::kMetricCount; ++m) {
    const auto metric = static_cast<TExpressionDestination>(m);
    if (!aGlyph.Expression(metric).empty()) layer.Metrics().SetTarget(metric, TExpressionTarget::etGlyph);
  }
  TOutlineElements& elements = layer.Outline().Elements();
  if (keys.Find("anchors", item)) ImportAnchors(*item, aGlyph, aMaster);
  if (IsFormat2()) {
    if (keys.Find("components", item))
      for (const auto& component : item->Children()) ImportComponent2(*component, elements);
    if (keys.Find("paths", item))
      for (const auto& path : item->Children()) ImportPath2(*path, elements);
  } else if (keys.Find("shapes", item)) {
    ImportShapes(*item, elements, false);
  }
  // The tables differ in length, three entries against six, so both are taken as spans to give the
  // conditional one type.
  for (const TGlyphsMetricKey& key : IsFormat2() ? std::span<const TGlyphsMetricKey>(kGlyphsMetricKeys2)
                                                                : std::span<const TGlyphsMetricKey>(kGlyphsMetricKeys3))
    if (keys.Find(key.Key, item)) {
      layer.Metrics().SetExpression(key.Metric, item->ValueAsMetric(aGlyph.Name(), true));
      layer.Metrics().SetTarget(key.Metric, TExpressionTarget::etLayer);
    }
}

void TGlyphsParser::ImportShapes(TGlyphsItem& aShapes, TOutlineElements& aElements, bool aMask) {
  // A shape with nodes is a path and one with a ref is a component; anything else is skipped.
  for (const auto& shape : aShapes.Children()) {
    if (shape->Children().Find("nodes")) {
      ImportPath3(*shape, aElements);
    } else if (shape->Children().Find("ref")) {
      // ImportComponent3 adds nothing when the glyph is unknown. Without the comparison of counts,
      // the decomposing would then hit the element before it, or none.
      const int before = aElements.Count();
      ImportComponent3(*shape, aElements);
      // Masks hold contours only.
      if (aMask && aElements.Count() > before) aElements.DecomposeElement(aElements.Count() - 1);
    }
  }
}

// --- paths

void TGlyphsParser::ImportPath3(TGlyphsItem& aPath, TOutlineElements& aElements) {
  TGlyphsItem& nodes = aPath.Children().Needed("nodes");
  // A path without nodes adds no contour.
  if (nodes.ChildCount() == 0) return;
  const uint8_t kinds = GlyphsPathKinds(nodes, false);
  // Needed for each path, since ScanCurveKind stops at the first path that decides the kind and
  // doesn't see a mix further on.
  if (kinds == (kGlyphsCubic | kGlyphsQuadratic)) RaiseInternal(nodes.Debug() + kGlyphsMixedCurves);
  const TBezierCurve kind = kinds == kGlyphsCubic      ? TBezierCurve::bcCubicCFF
                            : kinds == kGlyphsQuadratic ? TBezierCurve::bcQuadraticTTF
                                                        : fFallbackBezierCurve;
  auto contour = std::make_unique<TContour>(kind);
  contour->SetClosed(true);
  TGlyphsItem* closed = nullptr;
  if (aPath.Children().Find("closed", closed)) contour->SetClosed(closed->ValueAsBoolean());
  for (const auto& node : nodes.Children()) {
    // The first three elements are x, y and the type; further ones are ignored.
    if (node->ChildCount() < 3) GlyphsRaiseOutOfRange("A node", *node);
    TGlyphsItems& parts = node->Children();
    const double x = GlyphsNumber(parts[0]), y = GlyphsNumber(parts[1]);
    // Only "o" makes a control point. Every other type, lines and curve ends alike, is a point on
    // the curve.
    contour->AddNewPointDouble(x, y, parts[2].Value() != "o");
  }
  aElements.AddPath(std::move(contour));
}

void TGlyphsParser::ImportPath2(TGlyphsItem& aPath, TOutlineElements& aElements) {
  // Here the nodes may be missing: kinds is then 0, the fallback kind is used and a contour
  // without points is added.
  TGlyphsItem* nodes = aPath.Children().Find("nodes");
  const uint8_t kinds = nodes ? GlyphsPathKinds(*nodes, true) : 0;
  if (kinds == (kGlyphsCubic | kGlyphsQuadratic)) RaiseInternal(nodes->Debug() + kGlyphsMixedCurves);
  const TBezierCurve kind = kinds == kGlyphsCubic      ? TBezierCurve::bcCubicCFF
                            : kinds == kGlyphsQuadratic ? TBezierCurve::bcQuadraticTTF
                                                        : fFallbackBezierCurve;
  auto contour = std::make_unique<TContour>(kind);
  TGlyphsItem* closed = nullptr;
  contour->SetClosed(aPath.Children().Find("closed", closed) ? closed->ValueAsBoolean() : true);
  if (nodes)
    for (const auto& node : nodes->Children()) {
      const std::vector<std::string> parts = GlyphsSplit(node->Value(), ' ');
      if (parts.size() < 3) GlyphsRaiseOutOfRange("The node \"" + ShortTokenText(node->Value()) + "\"", *node);
      // Reads "10 20 CURVE SMOOTH" as the on-curve point (10, 20); the fourth word is not used.
      // "OFFCURVE" is the one type that makes a control point.
      contour->AddNewPointDouble(GlyphsNumberText(parts[0]), GlyphsNumberText(parts[1]), parts[2] != "OFFCURVE");
    }
  aElements.AddPath(std::move(contour));
}

// --- components

void TGlyphsParser::ImportComponent3(TGlyphsItem& aShape, TOutlineElements& aElements) {
  const TGlyphsItems& keys = aShape.Children();
  TGlyphContainer* glyph = GlyphNamed(keys.ValueAsText("ref"));
  // A component whose glyph is not in the font is dropped before its position, angle or scale is
  // read, so errors in those go unreported.
  if (!glyph) return;
  TCM matrix = kIdentityCM;
  TGlyphsItem* item = nullptr;
  const auto pair = [&](TGlyphsItem& aItem, const char* aWhat, double& aX, double& aY) {
    if (aItem.ChildCount() < 2) GlyphsRaiseOutOfRange(aWhat, aItem);
    aX = GlyphsNumber(aItem.Children()[0]);
    aY = GlyphsNumber(aItem.Children()[1]);
  };
  // A point is scaled, then rotated, then moved (as glyphsLib composes it).
  double x = 0, y = 0;
  // The calls stand in the reverse of the order in which a point meets them. With pos (100, 0),
  // angle 180 and scale (2, 2), the point (10, 0) becomes (20, 0), then (-20, 0), then (80, 0).
  if (keys.Find("pos", item)) {
    pair(*item, "A component's pos", x, y);
    TranslateCM(matrix, x, y);
  }
  // The source gives degrees and the factor turns them into radians: 90 becomes pi / 2.
  if (keys.Find("angle", item)) RotateCM(matrix, GlyphsNumber(*item) * std::numbers::pi / 180);
  if (keys.Find("scale", item)) {
    pair(*item, "A component's scale", x, y);
    ScaleCM(matrix, x, y);
  }
  TCompositeMember& member = aElements.AddComponent()->Component();
  member.SetGlyph(glyph);
  member.SetMatrix(matrix);
  // A mirroring scale such as (-1, 1) reverses the direction of the contours, which is recorded
  // with the component.
  member.OppositeDirection = IsMirroredCM(matrix);
}

void TGlyphsParser::ImportComponent2(TGlyphsItem& aComponent, TOutlineElements& aElements) {
  const TGlyphsItems& keys = aComponent.Children();
  TGlyphContainer* glyph = GlyphNamed(keys.ValueAsText("name"));
  if (!glyph) return;
  TCM matrix = kIdentityCM;
  TGlyphsItem* item = nullptr;
  if (keys.Find("transform", item)) {
    // The values stand in one text in curly brackets, which ValueUncurled takes off before the
    // split.
    const std::vector<std::string> parts = GlyphsSplit(item->ValueUncurled(), ',');
    if (parts.size() < 6) GlyphsRaiseOutOfRange("The transform \"" + ShortTokenText(item->Value()) + "\"", *item);
    double v[6];
    for (int i = 0; i < 6; ++i) v[i] = GlyphsNumberText(parts[static_cast<size_t>(i)]);
    // The source lists the values by column, the matrix takes them by row: x' = v0 x + v2 y + v4
    // and y' = v1 x + v3 y + v5. With {1, 0, 0.5, 1, 30, 0} the point (10, 20) goes to (10 + 10 +
    // 30, 20) = (50, 20).
    matrix = TCM{v[0], v[2], v[4], v[1], v[3], v[5], 0, 0, 1};
  }
  TCompositeMember& member = aElements.AddComponent()->Component();
  member.SetGlyph(glyph);
  member.SetMatrix(matrix);
}

// --- anchors

void TGlyphsParser::ReadAnchorName(const std::string& aName, TAnchorClass*& aClass, int32_t& aComponentIndex,
                                   bool& aMark) {
  // Splits an anchor name into its class, a component index counted from 0, and whether it is the
  // mark's side. "_top" is the mark side of class "top", and "top_2" is its base side on the
  // second component, index 1.
  TAnchorClassList& classes = Font().GlyphAnchors().AnchorClasses();
  aComponentIndex = 0;
  const bool format3 = !IsFormat2();
  // Entry and exit share one class, and the mark flag tells them apart: it is set for the entry.
  // The forms with "#" are known only in format 3; in format 2 they are ordinary class names.
  if (aName == "entry" || aName == "exit" || (format3 && (aName == "#entry" || aName == "#exit"))) {
    aClass = &classes.EntryExitClass();
    aMark = aName == "entry" || aName == "#entry";
    return;
  }
  std::string name = aName;
  aMark = !name.empty() && name[0] == '_';
  if (aMark) name.erase(0, 1);
  const size_t last = name.rfind('_');
  // An underscore at the very start is no separator, as nothing would be left for the class name.
  if (last != std::string::npos && last > 0) {
    int32_t n = 0;
    // A suffix that is no number, or is below 1, belongs to the name: "top_alt" and "top_0" stay
    // whole and get index 0.
    if (!TryStrToInt(std::string_view(name).substr(last + 1), n)) n = 0;
    if (n >= 1) {
      if (n > kMaxGlyphsLigatureComponents)
        RaiseError("Too many ligature components in anchor '%s' (at most %d)", {aName, kMaxGlyphsLigatureComponents});
      aComponentIndex = n - 1;
      name.erase(last);
    }
  }
  aClass = &classes.ForceClass(name);
}

// Stores the anchors of one glyph for one master. The class, the component and the side come from
// the name through ReadAnchorName.
void TGlyphsParser::ImportAnchors(TGlyphsItem& aAnchors, TGlyphContainer& aGlyph, TFontMaster& aMaster) {
  TFontContainer& font = Font();
  TGlyphAnchors& anchors = font.GlyphAnchors();
  for (const auto& entry : aAnchors.Children()) {
    const TGlyphsItems& keys = entry->Children();
    const std::string& name = keys.ValueAsText("name");
    double x = 0, y = 0;
    if (IsFormat2()) {
      TGlyphsItem& position = keys.Needed("position");
      const std::vector<std::string> parts = GlyphsSplit(position.ValueUncurled(), ',');
      if (parts.size() < 2) GlyphsRaiseOutOfRange("The position \"" + ShortTokenText(position.Value()) + "\"", position);
      x = GlyphsNumberText(parts[0]);
      y = GlyphsNumberText(parts[1]);
    } else {
      TGlyphsItem* pos = nullptr;
      // In format 3 a missing pos means (0, 0), while format 2 needs its position key.
      if (keys.Find("pos", pos)) {
        if (pos->ChildCount() < 2) GlyphsRaiseOutOfRange("An anchor's pos", *pos);
        x = GlyphsNumber(pos->Children()[0]);
        y = GlyphsNumber(pos->Children()[1]);
      }
    }
    TAnchorClass* anchorClass = nullptr;
    int32_t component = 0;
    bool mark = false;
    ReadAnchorName(name, anchorClass, component, mark);
    // Index 0 says nothing about a ligature, because plain anchors have it too. A higher one makes
    // the glyph a ligature, and the component count only grows: "top_1" and "top_3" give 3.
    if (component > 0) {
      aGlyph.SetOTType(TGlyphOpenTypeType::gotLigature);
      if (aGlyph.LigaCompCount() < component + 1) aGlyph.SetLigaCompCount(component + 1);
    }
    TOTGPOSAnchor& anchor = anchors.ForceAnchor(&aGlyph, anchorClass, mark, component, &aMaster);
    anchor.fXCoord = GlyphsAnchorCoordinate(x);
    anchor.fYCoord = GlyphsAnchorCoordinate(y);
  }
  // The notices go out once, after the last anchor, and not at all when the list is empty.
  if (aAnchors.ChildCount() > 0) {
    aGlyph.AnchorsChanged();
    font.AnchorsChanged();
  }
}

}  // namespace vf
