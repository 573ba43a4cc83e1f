/*
 * Loads, saves and runs scripts of glyph-changing steps. A script goes from LoadFromFile through
 * LoadFromText to ReadScriptXml, which looks its elements up in kFeatures, has NewTransformFeature
 * make the step and lets the step read its own properties. SaveToText goes the other way, asking
 * the steps for their names and property lines. Both Perform overloads end in RunOnLayer, which
 * puts the font, glyph, layer and metrics into the step's protected fields before ApplyToLayer
 * uses them. Those fields are shared state, so one step object works on one layer at a time.
 */
#include "tools/transformfeatures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/codepointnotation.h"
#include "foundation/snippets.h"
#include "foundation/xmldocument.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "platform/files.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// ElementName is matched when a script is read, and Category is the dialog group. Category 0
// belongs to none of the groups in kCategories.
struct TFeatureInfo {
  std::string_view ElementName;
  int32_t Category;
  TSnippetRec Caption;
};

// The row number is the TFeature value, so the rows must stay in the order of the enumeration;
// ReadScriptXml casts a row number straight back to TFeature. Row 8, "OutlineMove", is
// fOutlineMove. Row 0 stands for fNone, and its empty name is kept out of the lookups by starting
// them at 1.
constexpr TFeatureInfo kFeatures[kFeatureCount] = {
    {"", 0, {"", ""}},
    {"GlyphOverrideRange", 1, {"Transform.Glyph.OverrideRangeByCodepoints", "Override Range by Codepoints"}},
    {"GlyphOverrideRangeGN", 1, {"Transform.Glyph.OverrideRangeByGlyphNames", "Override Range by Glyph Names"}},
    {"GlyphInsertGlyphs", 1, {"Transform.Glyph.InsertGlyphs", "Insert Glyphs"}},
    {"GlyphInsertCharacters", 1, {"Transform.Glyph.InsertCharacters", "Insert Characters"}},
    {"GlyphCompleteComposites", 1, {"Transform.Glyph.CompleteComposites", "Complete Composites"}},
    {"GlyphDecompose", 1, {"Transform.Glyph.DecomposeComposites", "Decompose Composites"}},
    {"OutlinePosition", 2, {"Transform.Outlines.Position", "Position"}},
    {"OutlineMove", 2, {"Transform.Outlines.Move", "Move"}},
    {"OutlineRotate", 2, {"Transform.Outlines.Rotate", "Rotate"}},
    {"OutlineScale", 2, {"Transform.Outlines.Scale", "Scale"}},
    {"OutlineMirror", 2, {"Transform.Outlines.Mirror", "Mirror"}},
    {"OutlineSkew", 2, {"Transform.Outlines.Skew", "Skew"}},
    {"OutlineOnOffCurve", 2, {"Transform.Outlines.OnOffCurve", "On/Off Curve"}},
    {"OutlineOptimize", 2, {"Transform.Outlines.Optimize", "Optimize"}},
    {"OutlineFixContourDirection", 2, {"Transform.Outlines.FixContourDirection", "Fix Contour Direction"}},
    {"OutlineRound", 2, {"Transform.Outlines.Round", "Round X/Y Coordinates"}},
    {"OutlineJoinContours", 2, {"Transform.Outlines.JoinContours", "Join Contours"}},
    {"MetricsLeftSideBearing", 0, {"Transform.Metrics.LeftSideBearing", "Left Side Bearing"}},
    {"MetricsWidth", 3, {"Transform.Metrics.Width", "Width"}},
    {"MetricsBearings", 3, {"Transform.Metrics.Bearings", "Bearings"}},
    {"MetricsCenterGlyph", 3, {"Transform.Metrics.CenterGlyph", "Center Glyph"}},
    {"EffectsItalic", 4, {"Transform.Effects.Italic", "Italic"}},
    {"EffectsBold", 4, {"Transform.Effects.Bold", "Bold"}},
    {"EffectsThin", 4, {"Transform.Effects.Thin", "Thin"}},
    {"EffectsHollow", 4, {"Transform.Effects.Hollow", "Hollow"}},
    {"EffectsInverse", 4, {"Transform.Effects.Inverse", "Inverse"}},
    {"EffectsRandomMovePoints", 4, {"Transform.Effects.RandomPointMovement", "Random Point Movement"}},
    {"EffectsRandomOnOffCurve", 0, {"Transform.Effects.RandomOnOffCurve", "Random On/Off Curve"}},
    {"OtherComments", 5, {"Transform.Other.Comments", "Comments"}},
};

// Category n is at index n - 1, because 0 means no category.
constexpr TSnippetRec kCategories[5] = {
    {"Transform.Glyph", "Characters and Glyphs"}, {"Transform.Outlines", "Outlines"},
    {"Transform.Metrics", "Metrics"},             {"Transform.Effects", "Effects"},
    {"Transform.Other", "Other"},
};

// The initializer of a local static runs once, even when several threads arrive together, so the
// caption functions can call this before each lookup at little cost.
void DeclareSnippets() {
  static const bool declared = [] {
    for (const TSnippetRec& s : kCategories) DeclareSnippet(s);
    for (int i = 1; i < kFeatureCount; ++i) DeclareSnippet(kFeatures[i].Caption);
    return true;
  }();
  (void)declared;
}

// Null for fNone and for values past the table, such as 30; callers turn that into an empty text
// or category 0.
const TFeatureInfo* InfoOf(TFeature aFeature) {
  const int i = static_cast<int>(aFeature);
  return i > 0 && i < kFeatureCount ? &kFeatures[i] : nullptr;
}

// Folds ASCII letters only, whatever the locale: 'D' (68) becomes 'd' (100). The sizes must be
// compared first, because std::equal reads as many characters from b as a has.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// The deepest element nesting below aRoot, walked without recursion and
// stopping as soon as aLimit is passed.
int ElementDepth(const pugi::xml_node& aRoot, int aLimit) {
  // A child of aRoot has depth 0 and counts as level 1. Text nodes move depth but not deepest, so
  // DATA, TransformScript, OutlineMove and Horizontal around the text 10 give 4.
  int depth = 0, deepest = 0;
  pugi::xml_node n = aRoot.first_child();
  while (n && deepest <= aLimit) {
    if (n.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
    if (n.first_child()) {
      n = n.first_child();
      ++depth;
      continue;
    }
    // With no children left, climb until an ancestor has a next sibling. Meeting aRoot on the way
    // up means the whole subtree has been walked; without that test the walk would go on to what
    // follows aRoot.
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
      if (n == aRoot) return deepest;
    }
    if (n) n = n.next_sibling();
  }
  return deepest;
}

}  // namespace

std::string GetFeatureCaption(TFeature aFeature) {
  const TFeatureInfo* info = InfoOf(aFeature);
  if (!info) return {};
  DeclareSnippets();
  return GetSnippetText(info->Caption);
}

std::string GetFeatureCategoryCaption(int32_t aCategory) {
  if (aCategory < 1 || aCategory > 5) return {};
  DeclareSnippets();
  return GetSnippetText(kCategories[aCategory - 1]);
}

int32_t GetFeatureCategory(TFeature aFeature) {
  const TFeatureInfo* info = InfoOf(aFeature);
  return info ? info->Category : 0;
}

std::string_view GetFeatureElementName(TFeature aFeature) {
  const TFeatureInfo* info = InfoOf(aFeature);
  return info ? info->ElementName : std::string_view();
}

// --- texts

std::string EncodeScriptText(std::string_view aText) {
  // One pass over the source, so the '%' that begins a code is not encoded again: "50%<" becomes
  // "50%pc;%lt;". The result holds no '<' or '&' and can stand in an element as it is. LF passes
  // through unchanged.
  std::string out;
  out.reserve(aText.size());
  for (char c : aText) switch (c) {
      case '\r': out += "%#xD;"; break;
      case '%': out += "%pc;"; break;
      case '&': out += "%amp;"; break;
      case '<': out += "%lt;"; break;
      case '>': out += "%gt;"; break;
      default: out += c;
    }
  return out;
}

std::string DecodeScriptText(std::string_view aText) {
  // pending holds a code from its '%' until the ';' arrives and is empty outside a code. Decoded
  // characters go straight to out and so cannot begin another code: "%pc;lt;" gives "%lt;", not
  // "<".
  std::string out, pending;
  out.reserve(aText.size());
  for (char c : aText) {
    if (c == '%') {
      // A new '%' shows that the code begun before it was plain text. In "5% %lt;" the "% " is
      // written out and decoding starts afresh at the second '%'.
      out += pending;
      pending = "%";
    } else if (c == ';' && !pending.empty() && pending[0] == '%') {
      // The codes are matched with their exact case; an unknown one such as "%foo;" is kept whole,
      // with its '%' and ';'.
      pending += ';';
      if (pending == "%pc;") out += '%';
      else if (pending == "%amp;") out += '&';
      else if (pending == "%lt;") out += '<';
      else if (pending == "%gt;") out += '>';
      else if (pending == "%#xD;") out += '\r';
      else out += pending;
      pending.clear();
    } else if (pending.empty()) {
      out += c;
    } else {
      pending += c;
    }
  }
  // A code still open at the end is plain text, such as the '%' of "50%".
  out += pending;
  return out;
}

std::string EscapeXMLText(std::string_view aText) {
  // Replacing in a single pass keeps the '&' of a new entity from being escaped a second time.
  std::string out;
  out.reserve(aText.size());
  for (char c : aText) switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  return out;
}

std::string BoolToScriptText(bool aFlag) { return aFlag ? "TRUE" : "FALSE"; }

bool ScriptTextToBool(std::string_view aText) { return SameTextIgnoringCase(aText, "TRUE"); }

std::string ReadXMLNodeText(const pugi::xml_node& aNode) {
  std::string text;
  // The text of an element can be spread over several nodes, for example when it has a CDATA
  // section, so the values of the direct children are joined. A child element has no value and
  // adds nothing.
  for (pugi::xml_node c = aNode.first_child(); c; c = c.next_sibling()) text += c.value();
  // Line breaks as CR LF, whether the file held LF or CR LF.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // CR is added only where LF lacks one, so an existing CR LF is not doubled. The test for i ==
    // 0 keeps the look back inside the text.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string ReadXMLScriptText(const pugi::xml_node& aNode) {
  // A CR LF break is written as "%#xD;" and LF, which the element text gives
  // back as "%#xD;" CR LF: one break.
  const std::string decoded = DecodeScriptText(ReadXMLNodeText(aNode));
  // Drops the first CR of a CR CR LF run. The text A, CR LF, B is saved as "A%#xD;", LF, "B"; it
  // decodes to A, CR CR LF, B and leaves here as A, CR LF, B again.
  std::string out;
  out.reserve(decoded.size());
  for (size_t i = 0; i < decoded.size(); ++i)
    if (!(decoded[i] == '\r' && i + 2 < decoded.size() && decoded[i + 1] == '\r' && decoded[i + 2] == '\n'))
      out += decoded[i];
  return out;
}

// The text is taken by value and returned, so callers can move a growing script through many calls
// without copying it for each line.
std::string AddScriptLine(std::string aText, std::string_view aLine) {
  aText.append(aLine);
  aText += "\r\n";
  return aText;
}

std::string ScriptFormat(std::string_view aFormat, const TFormatArgs& aArgs) {
  return Format(aFormat, aArgs, TFormatSettings{});
}

// aValue is written as it stands, so a text that may hold markup characters must go through
// EncodeScriptText or EscapeXMLText first. Numbers and flags need neither.
std::string AddScriptProperty(std::string aText, std::string_view aName, const std::string& aValue) {
  return AddScriptLine(std::move(aText), ScriptFormat("      <%s>%s</%s>", {aName, aValue, aName}));
}

std::string AddScriptIntProperty(std::string aText, std::string_view aName, int64_t aValue) {
  return AddScriptProperty(std::move(aText), aName, std::to_string(aValue));
}

// aDecimals becomes part of the format: 2 gives "%.2f", which writes 10 as 10.00. Digits beyond
// that are lost when a script is saved and loaded again.
std::string AddScriptFloatProperty(std::string aText, std::string_view aName, double aValue, int aDecimals) {
  return AddScriptProperty(std::move(aText), aName, ScriptFormat("%." + std::to_string(aDecimals) + "f", {aValue}));
}

std::string AddScriptBoolProperty(std::string aText, std::string_view aName, bool aValue) {
  return AddScriptProperty(std::move(aText), aName, BoolToScriptText(aValue));
}

bool IsScriptProperty(const pugi::xml_node& aNode, std::string_view aName) {
  return SameTextIgnoringCase(aNode.name(), aName);
}

// --- TBaseTransformFeature

TBaseTransformFeature::~TBaseTransformFeature() = default;

// Steps end their ReadXMLProperty here when no name matches, so a misspelt property stops the load
// instead of silently leaving a default in force.
void TBaseTransformFeature::RaiseUnknownProperty(const pugi::xml_node& aNode) const {
  throw ETransformScriptError(SafeFormat("Unknown attribute <%s> at <%s>", {aNode.name(), GetName()}));
}

void TBaseTransformFeature::ReadXMLProperty(const pugi::xml_node& aNode) { RaiseUnknownProperty(aNode); }

int32_t TBaseTransformFeature::ReadXMLInteger(const pugi::xml_node& aNode) const {
  const std::string text = ReadXMLNodeText(aNode);
  int32_t value = 0;
  // The message quotes at most 40 bytes of the text, so a very long value does not swamp it.
  if (!TryStrToInt(text, value))
    throw ETransformScriptError(SafeFormat("'%s' is not a whole number at <%s> of <%s>.", {text.substr(0, 40),
                                                                                            aNode.name(), GetName()}));
  return value;
}

double TBaseTransformFeature::ReadXMLFloat(const pugi::xml_node& aNode) const {
  const std::string text = ReadXMLNodeText(aNode);
  double value = 0;
  // Infinity and NaN are refused even if the text converts, because they would spread through the
  // coordinate and width arithmetic of the steps.
  if (!TryTextToFloatDotSep(text, value) || !std::isfinite(value))
    throw ETransformScriptError(
        SafeFormat("'%s' is not a number at <%s> of <%s>.", {text.substr(0, 40), aNode.name(), GetName()}));
  return value;
}

std::string TBaseTransformFeature::ToShortString() const {
  const std::string full = ToFullString();
  // At most 200 characters, never cutting one in two.
  size_t pos = 0;
  // Each round takes one leading byte and then its UTF-8 continuation bytes, those of the form
  // 10xxxxxx, so an accented letter of two bytes counts as one character.
  for (int n = 0; pos < full.size() && n < 200; ++n) {
    ++pos;
    while (pos < full.size() && (static_cast<unsigned char>(full[pos]) & 0xC0) == 0x80) ++pos;
  }
  return full.substr(0, pos);
}

// Comments and text between the elements are passed over. Properties arrive in file order, so
// where a step simply assigns them, a repeated one keeps its last value.
void TBaseTransformFeature::ReadXMLProperties(const pugi::xml_node& aRoot) {
  for (pugi::xml_node c = aRoot.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) ReadXMLProperty(c);
}

void TBaseTransformFeature::RunOnLayer(TFontContainer& aFontContainer, TGlyphContainer& aGlyph,
                                       TGlyphLayerMaster& aLayer) {
  fFontContainer = &aFontContainer;
  fGlyph = &aGlyph;
  fGlyphLayer = &aLayer;
  // Hinting data is dropped before the step runs, whether or not the step then changes a point.
  aLayer.Outline().RemoveHintingData();
  aLayer.Outline().Changed();
  std::unique_ptr<TMetricsInstance> metrics = aFontContainer.FontMasters().MetricsNeeded(*aLayer.Master());
  // The local unique_ptr owns the metrics and the field merely borrows them for this call, so a
  // step must not keep the pointer.
  fMetricsInstance = metrics.get();
  // Being declared after metrics, reset is destroyed before it, so the borrowed pointer is cleared
  // before the object is freed, also when ApplyToLayer throws. The font, glyph and layer pointers
  // keep their last values.
  struct TReset {
    TBaseTransformFeature* Self;
    ~TReset() { Self->fMetricsInstance = nullptr; }
  } reset{this};
  ApplyToLayer();
  // Without comparing the changed outline with every other master's.
  aLayer.ClearShownSelection();
}

void TBaseTransformFeature::Perform(TFontContainer& aFontContainer, int32_t aGlyphIndex) {
  TGlyphContainer& glyph = *aFontContainer.Items(aGlyphIndex);
  TGlyphLayers& layers = glyph.Layers();
  for (int32_t i = 0; i < layers.Count(); ++i) RunOnLayer(aFontContainer, glyph, layers.Items(i));
}

// This overload is not virtual and calls RunOnLayer directly, so a step's override of the
// two-argument Perform plays no part here.
void TBaseTransformFeature::Perform(TFontContainer& aFontContainer, int32_t aGlyphIndex, TSelectionTarget aTarget,
                                    const TBaseLayer* aLayer) {
  TGlyphContainer& glyph = *aFontContainer.Items(aGlyphIndex);
  TGlyphLayers& layers = glyph.Layers();
  switch (aTarget) {
    // A null aLayer, or one for which the glyph has no layer, leaves the glyph unchanged.
    case TSelectionTarget::stActiveLayer:
      if (TGlyphLayerMaster* layer = aLayer ? layers.FindByLayer(aLayer) : nullptr)
        RunOnLayer(aFontContainer, glyph, *layer);
      break;
    case TSelectionTarget::stAllLayers:
      for (int32_t i = 0; i < layers.Count(); ++i) RunOnLayer(aFontContainer, glyph, layers.Items(i));
      break;
    case TSelectionTarget::stVisibleLayers:
      for (int32_t i = 0; i < layers.Count(); ++i)
        if (layers.Items(i).Master() && layers.Items(i).Master()->Visible())
          RunOnLayer(aFontContainer, glyph, layers.Items(i));
      break;
    default: break;
  }
}

// --- TTransformProgram

TTransformProgram::TTransformProgram() = default;
TTransformProgram::~TTransformProgram() = default;

// The program keeps ownership; the pointer is good until the step is removed, the list is cleared
// or a load replaces it.
TBaseTransformFeature* TTransformProgram::Items(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EListError(SafeFormat("List index out of bounds (%d)", {aIndex}));
  return TheTransformFeatureList[static_cast<size_t>(aIndex)].get();
}

// Null is ignored, so the list holds no empty entries and the loops over it need no test.
void TTransformProgram::Add(std::unique_ptr<TBaseTransformFeature> aValue) {
  if (aValue) TheTransformFeatureList.push_back(std::move(aValue));
}

// Matches by address; a pointer that is not in the list is ignored. The step is destroyed here, so
// aValue must not be used afterwards.
void TTransformProgram::Remove(const TBaseTransformFeature* aValue) {
  auto it = std::find_if(TheTransformFeatureList.begin(), TheTransformFeatureList.end(),
                         [&](const auto& f) { return f.get() == aValue; });
  if (it != TheTransformFeatureList.end()) TheTransformFeatureList.erase(it);
}

void TTransformProgram::Move(int32_t aCurIndex, int32_t aNewIndex) {
  // Called for the range check alone, so that a bad index raises before the list is touched.
  Items(aCurIndex);
  Items(aNewIndex);
  if (aCurIndex == aNewIndex) return;
  std::unique_ptr<TBaseTransformFeature> f = std::move(TheTransformFeatureList[static_cast<size_t>(aCurIndex)]);
  // aNewIndex is the place in the finished list. Moving 0 to 2 in A B C D leaves B C D after the
  // erase, and inserting at 2 gives B C A D.
  TheTransformFeatureList.erase(TheTransformFeatureList.begin() + aCurIndex);
  TheTransformFeatureList.insert(TheTransformFeatureList.begin() + aNewIndex, std::move(f));
}

void TTransformProgram::Clear() { TheTransformFeatureList.clear(); }

void TTransformProgram::ReadScriptXml(const pugi::xml_node& aRoot) {
  for (pugi::xml_node c = aRoot.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    for (int i = 1; i < kFeatureCount; ++i) {
      if (!SameTextIgnoringCase(c.name(), kFeatures[i].ElementName)) continue;
      if (std::unique_ptr<TBaseTransformFeature> step = NewTransformFeature(static_cast<TFeature>(i))) {
        // The step joins the list after its properties are read, so a refused property leaves no
        // half-read step behind.
        step->ReadXMLProperties(c);
        TheTransformFeatureList.push_back(std::move(step));
      }
      break;
    }
  }
}

void TTransformProgram::LoadFromText(std::string_view aBytes, const std::string& aWhat) {
  if (static_cast<int64_t>(aBytes.size()) > kMaxScriptFileSize)
    throw ETransformScriptError(SafeFormat("%s is larger than %d MB, too large for a transform script.",
                                           {aWhat, static_cast<int64_t>(kMaxScriptFileSize >> 20)}));
  pugi::xml_document doc;
  LoadXmlDocument(doc, aBytes, aWhat, ExceptionClassOf<ETransformScriptError>());
  if (ElementDepth(doc, kMaxScriptDepth) > kMaxScriptDepth)
    throw ETransformScriptError(
        SafeFormat("%s nests its elements deeper than %d levels.", {aWhat, kMaxScriptDepth}));
  // Steps are gathered in a separate program and swapped in at the end, so an error on the way
  // leaves the current steps as they were.
  TTransformProgram read;
  const pugi::xml_node root = doc.document_element();
  try {
    // A root of another name gives no steps and no error, and the program ends up empty. Several
    // TransformScript elements are read one after another into one list.
    if (SameTextIgnoringCase(root.name(), "Data"))
      for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && SameTextIgnoringCase(c.name(), "TransformScript"))
          read.ReadScriptXml(c);
  } catch (const Exception& e) {
    throw ETransformScriptError(aWhat + ": " + e.what());
  }
  // The former steps are now held by read and are freed with it on return.
  TheTransformFeatureList.swap(read.TheTransformFeatureList);
}

void TTransformProgram::LoadFromFile(const std::string& aFilename) {
  // The size is tested before opening, so an oversized file is not read into memory; LoadFromText
  // tests again with the bytes actually read.
  const int64_t size = FileSizeOf(aFilename);
  if (size > kMaxScriptFileSize)
    throw ETransformScriptError(SafeFormat("%s is larger than %d MB, too large for a transform script.",
                                           {aFilename, static_cast<int64_t>(kMaxScriptFileSize >> 20)}));
  // Binary mode hands the bytes over unchanged, line breaks included.
  std::ifstream in(aFilename, std::ios::binary);
  if (!in) throw ETransformScriptError(SafeFormat("Cannot open the transform script %s.", {aFilename}));
  std::string bytes;
  // The size merely serves as a hint for the reservation. A negative one counts as 0, since the
  // cast would turn it into a huge number.
  bytes.reserve(static_cast<size_t>(std::max<int64_t>(size, 0)));
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw ETransformScriptError(SafeFormat("Cannot read the transform script %s.", {aFilename}));
  LoadFromText(bytes, aFilename);
}

std::string TTransformProgram::SaveToText() const {
  std::string text = "\xEF\xBB\xBF";
  text = AddScriptLine(std::move(text), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  text = AddScriptLine(std::move(text), "<DATA>");
  text = AddScriptLine(std::move(text), "  <TransformScript>");
  // GetName must match the step's name in kFeatures apart from case, or ReadScriptXml will skip
  // the element when the file is loaded.
  for (const auto& step : TheTransformFeatureList) {
    const std::string name = step->GetName();
    text = AddScriptLine(std::move(text), "    <" + name + ">");
    text = step->AddToXMLString(std::move(text));
    text = AddScriptLine(std::move(text), "    </" + name + ">");
  }
  text = AddScriptLine(std::move(text), "  </TransformScript>");
  return AddScriptLine(std::move(text), "</DATA>");
}

// The whole text is built before the file is touched, so a step that throws while writing its
// properties leaves the old file alone.
void TTransformProgram::SaveToFile(const std::string& aFilename) const { WriteFileReplacing(aFilename, SaveToText()); }

}  // namespace vf
