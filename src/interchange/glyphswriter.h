// The Glyphs source writer: a font saved as one .glyphs file of format 3.
// TGlyphsDecompiler copies the font, builds a tree of dictionaries and typed
// values from the copy (root, masters, instances, glyphs with their layers,
// paths, components and anchors, and the feature code the FEA writer makes),
// sorts every dictionary by key, turns the tree into text and writes it as
// UTF-8 through a temporary file beside the target that then replaces it, so
// the old file stays until the new one is whole.
//
// Texts: a text is written bare only when it is a non-empty run of
// [A-Za-z0-9._] that does not start with a digit; every other text is put in
// double quotes, with backslash and double quote escaped by a backslash and
// each control character as an octal escape (\012 for a line feed), which is
// how the reader decodes them, so every text reads back as it was.
//
// Components: the reader builds a component's matrix from pos, angle and
// scale (a point scaled, then rotated, then moved); the writer splits the
// matrix in that order (SplitCMToPosScaleAngle). A matrix that split cannot
// express (a skew) is written as the component's outline, with a warning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sfnt/exportworkers.h"

namespace vf {

class TFontContainer;
class TFontMaster;
class TGlyphContainer;
class TGlyphLayerMaster;
class TOutlineElement;
class TContour;
class TSingleNameList;
class TVariationAxes;
class TVarCoordinates;
class TFeatureParams;

// --- value nodes

class TGlyphsStorageBase {
public:
  explicit TGlyphsStorageBase(std::string aKey) : fKey(std::move(aKey)) {}
  virtual ~TGlyphsStorageBase() = default;
  const std::string& Key() const { return fKey; }
  virtual void ExportValue(std::string& aText) const = 0;
  // "key = value;" and a line break.
  void ExportKeyValue(std::string& aText) const;

private:
  std::string fKey;
};

class TGlyphsStorageString : public TGlyphsStorageBase {
public:
  TGlyphsStorageString(std::string aKey, std::string aValue)
      : TGlyphsStorageBase(std::move(aKey)), fValue(std::move(aValue)) {}
  void ExportValue(std::string& aText) const override;
  std::string fValue;
};

class TGlyphsStorageStringBackslash : public TGlyphsStorageString {
public:
  using TGlyphsStorageString::TGlyphsStorageString;
  void ExportValue(std::string& aText) const override;
};

class TGlyphsStorageInteger : public TGlyphsStorageBase {
public:
  TGlyphsStorageInteger(std::string aKey, int64_t aValue) : TGlyphsStorageBase(std::move(aKey)), fValue(aValue) {}
  void ExportValue(std::string& aText) const override;
  int64_t fValue;
};

class TGlyphsStorageDouble : public TGlyphsStorageBase {
public:
  TGlyphsStorageDouble(std::string aKey, double aValue) : TGlyphsStorageBase(std::move(aKey)), fValue(aValue) {}
  void ExportValue(std::string& aText) const override;
  double fValue;
};

// Held in single precision, as the model's coordinates are.
class TGlyphsStorageDoubles : public TGlyphsStorageBase {
public:
  using TGlyphsStorageBase::TGlyphsStorageBase;
  void Add(double aValue) { fValues.push_back(static_cast<float>(aValue)); }
  void ExportValue(std::string& aText) const override;
  std::vector<float> fValues;
  bool fAsTuple = false;
};

class TGlyphsStorageIntegers : public TGlyphsStorageBase {
public:
  using TGlyphsStorageBase::TGlyphsStorageBase;
  void ExportValue(std::string& aText) const override;
  std::vector<int64_t> fValues;
  bool fAsTuple = false;
};

class TGlyphsDictionaryBase;
using TGlyphsDictionaries = std::vector<std::unique_ptr<TGlyphsDictionaryBase>>;

class TGlyphsStorageDict : public TGlyphsStorageBase {
public:
  explicit TGlyphsStorageDict(std::string aKey);
  ~TGlyphsStorageDict() override;
  void ExportValue(std::string& aText) const override;
  std::unique_ptr<TGlyphsDictionaryBase> fDict;
};

class TGlyphsStorageList : public TGlyphsStorageBase {
public:
  using TGlyphsStorageBase::TGlyphsStorageBase;
  ~TGlyphsStorageList() override;
  void ExportValue(std::string& aText) const override;
  TGlyphsDictionaryBase& AddDict();
  // {aKey = aValue;} when aValue is not empty.
  void AddDictValue(const std::string& aKey, const std::string& aValue);
  // {aKey; values = ({language; value;} ...);} when the list has a name in
  // a language with a code.
  void AddDictValues(const std::string& aKey, const TSingleNameList& aNames);
  // {name = "Axis Location"; value = ({Axis; Location;} ...);}: the user
  // value of each used axis at aCoordinates.
  void AddAxisLocation(const TVariationAxes& aAxes, const TVarCoordinates& aCoordinates);
  TGlyphsDictionaries fItems;
};

// One text per outline point.
class TGlyphsStorageNodes : public TGlyphsStorageBase {
public:
  using TGlyphsStorageBase::TGlyphsStorageBase;
  void ExportValue(std::string& aText) const override;
  // "(x,y,type)" per point of the contour, from its first point.
  void Assign(const TContour& aContour);
  std::vector<std::string> fNodes;
};

// --- dictionaries

class TGlyphsDictionaryBase {
public:
  virtual ~TGlyphsDictionaryBase() = default;
  void AddPair(const std::string& aKey, const std::string& aValue);
  void AddPair(const std::string& aKey, const char* aValue) { AddPair(aKey, std::string(aValue)); }
  void AddPair(const std::string& aKey, int64_t aValue);
  void AddPair(const std::string& aKey, int aValue) { AddPair(aKey, static_cast<int64_t>(aValue)); }
  void AddPair(const std::string& aKey, bool aValue);
  void AddPair(const std::string& aKey, double aValue);
  void AddPair(const std::string& aKey, const std::vector<int64_t>& aValues, bool aAsTuple);
  void AddPairOptional(const std::string& aKey, const std::string& aValue, const std::string& aDefault);
  void AddPairOptional(const std::string& aKey, int64_t aValue, int64_t aDefault);
  void AddPairOptional(const std::string& aKey, double aValue, double aDefault);
  void AddPairOptional(const std::string& aKey, const std::vector<float>& aValues);
  void AddTuple2(const std::string& aKey, double aA, double aB);
  void AddTuple2(const std::string& aKey, int64_t aA, int64_t aB);
  void AddPairBackslash(const std::string& aKey, const std::string& aValue);
  TGlyphsDictionaryBase& AddPairDict(const std::string& aKey);
  TGlyphsStorageList& AddPairList(const std::string& aKey);
  // "yyyy-mm-dd hh:nn:ss".
  void AddDateTime(const std::string& aKey, double aDateTime);
  void AddMasterID(const std::string& aKey, int aIndex);
  void AddNameValue(const std::string& aName, int64_t aValue);
  void AddNameValue(const std::string& aName, const std::string& aValue);
  // value: the numbers of the bits set, ascending.
  void AddNameValueBits(const std::string& aName, uint32_t aValue);
  void AddNameValueAxisMappings(const TVariationAxes& aAxes);

  // Entries sorted by key first (ordinal), then "{", the entries, "}".
  void Export(std::string& aText);
  void SortForExport();
  const std::vector<std::unique_ptr<TGlyphsStorageBase>>& Entries() const { return fEntries; }

protected:
  template <class T>
  T& Append(std::unique_ptr<T> aEntry) {
    T& entry = *aEntry;
    fEntries.push_back(std::move(aEntry));
    return entry;
  }

private:
  std::vector<std::unique_ptr<TGlyphsStorageBase>> fEntries;
};

// "m000": the master ID of a master's place in the font's masters.
std::string GlyphsMasterID(int aIndex);
// The language code of a Windows language id: "dflt" for 1033, else the
// Glyphs code in capitals (FRA); empty when it has none.
std::string GlyphsLanguageCode(int32_t aLanguageID);
// A text in the notation: bare or quoted and escaped, as described above.
std::string GlyphsText(const std::string& aText, bool aAlwaysQuoted);
// A number as "0.###".
std::string GlyphsNumber(double aValue);

class TGlyphsDecompiler;

class TGlyphsDictionaryRoot : public TGlyphsDictionaryBase {
public:
  void CustomParameters(TFontContainer& aFont);
  void AddAxes(TFontContainer& aFont);
  void AddMetrics(TFontContainer& aFont);
  void AddProperties(TFontContainer& aFont);
  void AddMasters(TFontContainer& aFont);
  void AddInstances(TFontContainer& aFont);
  void AddGlyphs(TFontContainer& aFont, TGlyphsDecompiler& aWriter);
  void AddFeatureData(TFontContainer& aFont);
};

class TGlyphsDictionaryMaster : public TGlyphsDictionaryBase {
public:
  void Decompose(TFontContainer& aFont, TFontMaster& aMaster, int aIndex);
};

class TGlyphsDictionaryInstance : public TGlyphsDictionaryBase {
public:
  void Decompose(TFontContainer& aFont, int aIndex);
};

class TGlyphsDictionaryGlyph : public TGlyphsDictionaryBase {
public:
  void Decompose(TFontContainer& aFont, TGlyphContainer& aGlyph, TGlyphsDecompiler& aWriter);
};

class TGlyphsDictionaryLayer : public TGlyphsDictionaryBase {
public:
  void Decompose(TFontContainer& aFont, TGlyphContainer& aGlyph, TGlyphLayerMaster& aLayer,
                 TGlyphsDecompiler& aWriter);
};

class TGlyphsDictionaryShape : public TGlyphsDictionaryBase {
public:
  // A path, or a component whose matrix the split expresses.
  void DecomposePath(const TContour& aContour);
  void DecomposeComponent(const std::string& aReference, double aX, double aY, double aScaleX, double aScaleY,
                          double aAngle);
};

// --- the writer

class TGlyphsDecompiler : public TBaseExporter {
public:
  std::string ClassName() const override { return "TGlyphsDecompiler"; }
  // Writes aFont to aFileName; nothing is written when the abort flag is
  // set before the masters, the instances or the glyphs.
  void ExportToFile(TFontContainer& aFontContainer, const std::string& aFileName);
  // The whole text of aFont as ExportToFile writes it; empty when aborted.
  std::string ExportToText(TFontContainer& aFontContainer);
  // What was written in another form than the font holds it.
  const std::vector<std::string>& Warnings() const { return fWarnings; }
  void Warning(const std::string& aText);

private:
  std::vector<std::string> fWarnings;
};

}  // namespace vf
