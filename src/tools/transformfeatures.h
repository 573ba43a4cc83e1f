// Transform scripts: an ordered list of steps that change glyphs in bulk,
// and the XML file they are kept in.
//
// File form (UTF-8 with a byte-order mark, CR LF after every line):
//   <?xml version="1.0" encoding="UTF-8"?>
//   <DATA>
//     <TransformScript>
//       <OutlineMove>                      one element per step, named by GetName
//         <Horizontal>10</Horizontal>      one element per property
//       </OutlineMove>
//     </TransformScript>
//   </DATA>
// Names are matched ignoring case; unknown steps are skipped, unknown
// properties refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace vf {

class TFontContainer;
class TGlyphContainer;
class TGlyphLayerMaster;
class TMetricsInstance;
class TBaseLayer;

// A script file that cannot be read, or a step property that is refused.
class ETransformScriptError : public Exception { using Exception::Exception; };

// The step kinds; the numbers are those of the script dialog's tree.
enum class TFeature : uint8_t {
  fNone,
  fGlyphOverrideRangeByCodepoints,
  fGlyphOverrideRangeByGlyphNames,
  fGlyphInsertGlyphs,
  fGlyphInsertCharacters,
  fGlyphCompleteComposites,
  fGlyphDecomposeComposites,
  fOutlinePosition,
  fOutlineMove,
  fOutlineRotate,
  fOutlineScale,
  fOutlineMirror,
  fOutlineSkew,
  fOutlineOnOffCurve,
  fOutlineOptimize,
  fOutlineFixContourDirection,
  fOutlineRound,
  fOutlineJoinContours,
  fMetricsLeftSideBearing,
  fMetricsWidth,
  fMetricsBearings,
  fMetricsCenterGlyph,
  fEffectsItalic,
  fEffectsBold,
  fEffectsThin,
  fEffectsHollow,
  fEffectsInverse,
  fEffectsRandomPointMovement,
  fEffectsRandomOnOffCurve,
  fOtherComments,
};
constexpr int kFeatureCount = 30;

// The localized caption of a step kind; empty for fNone and unknown values.
std::string GetFeatureCaption(TFeature aFeature);
// The caption of a dialog category (1..5); empty for other numbers.
std::string GetFeatureCategoryCaption(int32_t aCategory);
// The dialog category of a step kind, 0 for none.
int32_t GetFeatureCategory(TFeature aFeature);
// The step's XML element name; empty for fNone.
std::string_view GetFeatureElementName(TFeature aFeature);

// --- texts in the script file
// CR, '%', '&', '<' and '>' as "%#xD;", "%pc;", "%amp;", "%lt;", "%gt;".
std::string EncodeScriptText(std::string_view aText);
std::string DecodeScriptText(std::string_view aText);
std::string EscapeXMLText(std::string_view aText);
std::string BoolToScriptText(bool aFlag);
bool ScriptTextToBool(std::string_view aText);
// The text of a property element, every LF as CR LF.
std::string ReadXMLNodeText(const pugi::xml_node& aNode);
// A code-point or glyph-name list property: the element's text decoded.
std::string ReadXMLScriptText(const pugi::xml_node& aNode);
// aText followed by aLine and CR LF.
std::string AddScriptLine(std::string aText, std::string_view aLine);

// --- property lines of the steps
// Numbers in the file (and in the summaries that say so) take '.' whatever
// the user's locale.
std::string ScriptFormat(std::string_view aFormat, const TFormatArgs& aArgs);
// aText followed by the line "      <aName>aValue</aName>".
std::string AddScriptProperty(std::string aText, std::string_view aName, const std::string& aValue);
std::string AddScriptIntProperty(std::string aText, std::string_view aName, int64_t aValue);
// With aDecimals decimals.
std::string AddScriptFloatProperty(std::string aText, std::string_view aName, double aValue, int aDecimals = 4);
std::string AddScriptBoolProperty(std::string aText, std::string_view aName, bool aValue);
// Whether the property element is named aName, ignoring case.
bool IsScriptProperty(const pugi::xml_node& aNode, std::string_view aName);

class TBaseTransformFeature {
public:
  virtual ~TBaseTransformFeature();
  TBaseTransformFeature(const TBaseTransformFeature&) = delete;
  TBaseTransformFeature& operator=(const TBaseTransformFeature&) = delete;

  TFeature Feature() const { return fFeature; }
  std::string Caption() const { return GetFeatureCaption(fFeature); }

  // Reads one property element; the base refuses every name.
  virtual void ReadXMLProperty(const pugi::xml_node& aNode);
  virtual void ApplyToLayer() {}
  virtual std::string ToFullString() const = 0;
  virtual std::string GetName() const = 0;
  virtual std::string AddToXMLString(std::string aXMLString) const = 0;

  // Runs the step on every layer of the glyph, in layer order. An index
  // outside the font raises the glyph list's range error.
  virtual void Perform(TFontContainer& aFontContainer, int32_t aGlyphIndex);
  // Runs the step on the layers aTarget names: stActiveLayer (aLayer's),
  // stAllLayers, stVisibleLayers (those of visible masters); other targets
  // do nothing.
  void Perform(TFontContainer& aFontContainer, int32_t aGlyphIndex, TSelectionTarget aTarget,
               const TBaseLayer* aLayer);
  std::string ToShortString() const;
  void ReadXMLProperties(const pugi::xml_node& aRoot);

protected:
  explicit TBaseTransformFeature(TFeature aFeature) : fFeature(aFeature) {}
  // "Unknown attribute <%s> at <%s>" for the property element.
  [[noreturn]] void RaiseUnknownProperty(const pugi::xml_node& aNode) const;
  // The property's value as a whole number or a real number ('.'); a text
  // that does not convert raises, naming the property and the step.
  int32_t ReadXMLInteger(const pugi::xml_node& aNode) const;
  double ReadXMLFloat(const pugi::xml_node& aNode) const;
  bool ReadXMLBool(const pugi::xml_node& aNode) const { return ScriptTextToBool(ReadXMLNodeText(aNode)); }

  const TFeature fFeature;
  TFontContainer* fFontContainer = nullptr;
  TGlyphContainer* fGlyph = nullptr;
  TGlyphLayerMaster* fGlyphLayer = nullptr;
  TMetricsInstance* fMetricsInstance = nullptr;

private:
  void RunOnLayer(TFontContainer& aFontContainer, TGlyphContainer& aGlyph, TGlyphLayerMaster& aLayer);
};

// A new step of the kind with its defaults; nullptr for fNone and values
// outside the enumeration.
std::unique_ptr<TBaseTransformFeature> NewTransformFeature(TFeature aFeature);

class TTransformProgram {
public:
  // Script files larger than this, or nested deeper than kMaxScriptDepth
  // elements, are refused.
  static constexpr int64_t kMaxScriptFileSize = 64 << 20;
  static constexpr int kMaxScriptDepth = 16;

  TTransformProgram();
  ~TTransformProgram();
  TTransformProgram(const TTransformProgram&) = delete;
  TTransformProgram& operator=(const TTransformProgram&) = delete;

  int32_t Count() const { return static_cast<int32_t>(TheTransformFeatureList.size()); }
  int32_t GetCount() const { return Count(); }
  TBaseTransformFeature* Items(int32_t aIndex) const;
  TBaseTransformFeature* Get(int32_t aIndex) const { return Items(aIndex); }
  void Add(std::unique_ptr<TBaseTransformFeature> aValue);
  // Removes and frees the first occurrence.
  void Remove(const TBaseTransformFeature* aValue);
  void Move(int32_t aCurIndex, int32_t aNewIndex);
  void Clear();

  // Reads the script file. On any error the script keeps the steps it had
  // before and the error (naming the file) is raised.
  void LoadFromFile(const std::string& aFilename);
  // Reads script text; the steps read before an error are kept.
  void LoadFromText(std::string_view aBytes, const std::string& aWhat);
  void SaveToFile(const std::string& aFilename) const;
  // The file's text, byte-order mark and CR LF included.
  std::string SaveToText() const;

private:
  void ReadScriptXml(const pugi::xml_node& aRoot);
  std::vector<std::unique_ptr<TBaseTransformFeature>> TheTransformFeatureList;
};

}  // namespace vf
