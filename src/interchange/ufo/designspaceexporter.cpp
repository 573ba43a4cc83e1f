/*
 * Writes a variable font as a designspace document and one UFO folder per master. ExportToFile
 * drives the work: it forces plain unique glyph names, has PrepareFileNames settle the file names
 * and WriteDocument collect the lines in fBuilder, gives the glyphs their names back, then exports
 * the masters and saves the lines last. PrepareFileNames must run first, because the sources, the
 * instances, the master export and the progress text read its lists. WriteRules likewise sets the
 * feature tag that WriteLib reads. fAbort is tested between the stages, and a cancelled export
 * does not save the document.
 */
#include "interchange/ufo/designspaceexporter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "font/fontcontainer.h"
#include "font/fontoptions.h"
#include "font/glyphcontainer.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "fontdata/opentypetags.h"
#include "fontdata/tag.h"
#include "foundation/codepointnotation.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "interchange/ufo/ufoexporter.h"
#include "interchange/ufo/ufofontinfolist.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

namespace fs = std::filesystem;

// Room for ".ufo", a counter and a temporary's prefix within the 255 bytes
// of a file name.
constexpr size_t kMaxComponentBytes = 200;
// Limits closer than this are the axis's own.
constexpr double kLimitTolerance = 1e-4;

using TStringBuilderEx = TDesignSpaceExporter::TStringBuilderEx;

// Text from the font passes through here before it enters an attribute or element, since names may
// hold characters that XML reserves.
std::string Esc(std::string_view aText) { return EscapeUFOText(aText); }
std::string Num(double aValue) { return FormatFloatDotSep(aValue); }

// Only A to Z change. The bytes of other UTF-8 characters stay as they are, so the result is still
// valid UTF-8 of the same length.
std::string LowerAscii(std::string aText) {
  for (char& c : aText)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return aText;
}

// The name the document gives an axis: its default name, else its tag.
std::string AxisName(const TVariationAxis& aAxis) {
  // Locations, labels and conditions refer to an axis by this name, so all of them must take it
  // from here to match the axis element. A tag shorter than four letters is padded with blanks,
  // hence the trimming.
  const std::string name = aAxis.Names.GetDefaultName();
  return name.empty() ? Trim(TagToString(aAxis.AxisTag)) : name;
}

// aName made unique among aUsed (compared without case) with "-2", "-3" ...
std::string UniqueIn(std::set<std::string>& aUsed, const std::string& aName) {
  // Each try starts again from aName, so counters do not pile up: with "Bold" taken, "bold"
  // becomes "bold-2" and a further "BOLD" becomes "BOLD-3". The name that is returned has been
  // entered in aUsed.
  std::string name = aName;
  for (int n = 2; !aUsed.insert(LowerAscii(name)).second; ++n) name = aName + "-" + std::to_string(n);
  return name;
}

// --- the entries of label lists and of the library

class TExportBuilder;

// One entry that can write itself. It reaches the output through the TExportBuilder that holds it;
// Out is defined further down because that class is still incomplete here.
class TFontInfoBase {
public:
  explicit TFontInfoBase(TExportBuilder& aBuilder) : fBuilder(aBuilder) {}
  virtual ~TFontInfoBase() = default;
  virtual void ExportValue() = 0;

protected:
  TStringBuilderEx& Out() const;
  TExportBuilder& fBuilder;
};

// Gathers entries first and writes them in Store, in the order they were added. Callers can thus
// ask Empty and leave out the enclosing element when there is nothing to put in it.
class TExportBuilder {
public:
  explicit TExportBuilder(TStringBuilderEx& aBuilder) : fBuilder(aBuilder) {}
  template <class T, class... A>
  void Add(A&&... aArgs) {
    // The entry keeps a reference to this builder, so the builder must stay where it is once
    // something was added.
    fItems.push_back(std::make_unique<T>(*this, std::forward<A>(aArgs)...));
  }
  bool Empty() const { return fItems.empty(); }
  void Store() {
    for (const auto& item : fItems) item->ExportValue();
  }
  TStringBuilderEx& fBuilder;

private:
  std::vector<std::unique_ptr<TFontInfoBase>> fItems;
};

TStringBuilderEx& TFontInfoBase::Out() const { return fBuilder.fBuilder; }

// " elidable" and " oldersibling" of a STAT value.
std::string LabelFlags(const TStatAxisValue& aValue) {
  // Each flag brings its own leading blank, so the result can be appended to a tag as it is; a
  // flag that is not set leaves no attribute.
  std::string text;
  if (aValue.Elidable()) text += " elidable=\"true\"";
  if (aValue.OlderSiblingFont()) text += " oldersibling=\"true\"";
  return text;
}

// One axis label: a STAT value of format 1, 2 or 3 on one axis.
class TDSLabel : public TFontInfoBase {
public:
  // Only a reference is kept, so the font's STAT values must not change between Add and Store.
  TDSLabel(TExportBuilder& aBuilder, const TStatAxisValue& aValue) : TFontInfoBase(aBuilder), StatAxisValue(aValue) {}
  void ExportValue() override {
    // Guards the access to the first combination below; a value on several axes is no label of one
    // axis.
    if (StatAxisValue.axisCombinations.Count() != 1) return;
    const double v = StatAxisValue.axisCombinations[0].value;
    std::string text = "label";
    // The single coordinate is the user value in all three formats. Format 2 adds the range around
    // it and format 3 the value it is linked to.
    switch (StatAxisValue.format) {
      case 1: text += " uservalue=\"" + Num(v) + "\""; break;
      case 2:
        text += " userminimum=\"" + Num(StatAxisValue.rangeMinValue.ToDouble()) + "\" uservalue=\"" + Num(v) +
                "\" usermaximum=\"" + Num(StatAxisValue.rangeMaxValue.ToDouble()) + "\"";
        break;
      case 3: text += " uservalue=\"" + Num(v) + "\" linkeduservalue=\"" + Num(StatAxisValue.linkedValue) + "\""; break;
      default: break;
    }
    text += " name=\"" + Esc(StatAxisValue.ValueNames.GetDefaultName()) + "\"" + LabelFlags(StatAxisValue);
    // Without names in other languages the label has no children and is written as one
    // self-closing tag.
    if (StatAxisValue.ValueNames.GetNonDefaultCount() > 0) {
      Out().BeginIndent("<" + text + ">");
      Out().ExportLabelnames(StatAxisValue.ValueNames);
      Out().EndIndent("</label>");
    } else {
      Out().Append("<" + text + "/>");
    }
  }
  const TStatAxisValue& StatAxisValue;
};

// One location label: a STAT value of format 4. Its values are user values.
class TDSLabels4 : public TFontInfoBase {
public:
  TDSLabels4(TExportBuilder& aBuilder, const TStatAxisValue& aValue) : TFontInfoBase(aBuilder), StatAxisValue(aValue) {}
  void ExportValue() override {
    Out().BeginIndent("<label name=\"" + Esc(StatAxisValue.ValueNames.GetDefaultName()) + "\"" +
                      LabelFlags(StatAxisValue) + ">");
    Out().BeginIndent("<location>");
    const TAxisCombinations& items = StatAxisValue.axisCombinations;
    for (int i = 0; i < items.Count(); ++i) {
      const TVariationAxis* axis = items[i].axis;
      // WriteAxes leaves unused axes out, so a dimension for one would name an axis that the
      // document does not have.
      if (!axis || !axis->axisUsed) continue;
      Out().Append("<dimension name=\"" + Esc(AxisName(*axis)) + "\" uservalue=\"" + Num(items[i].value) + "\"/>");
    }
    Out().EndIndent("</location>");
    Out().ExportLabelnames(StatAxisValue.ValueNames);
    Out().EndIndent("</label>");
  }
  const TStatAxisValue& StatAxisValue;
};

// Like the other library entries it writes a key followed by its value. The entries can therefore
// stand in any order within the one dict that WriteLib opens.
class TDSRulesFeature : public TFontInfoBase {
public:
  TDSRulesFeature(TExportBuilder& aBuilder, uint32_t aTag) : TFontInfoBase(aBuilder), RulesFeature(aTag) {}
  void ExportValue() override {
    Out().Append("<key>com.github.fonttools.varLib.featureVarsFeatureTag</key>");
    Out().Append("<string>" + Esc(FeatureTagToTrimmedString(RulesFeature)) + "</string>");
  }
  uint32_t RulesFeature;
};

// A nested dict with the single key Italic; WriteLib passes 0 or 1.
class TDSLocationItalic : public TFontInfoBase {
public:
  TDSLocationItalic(TExportBuilder& aBuilder, int32_t aItalic) : TFontInfoBase(aBuilder), Italic(aItalic) {}
  void ExportValue() override {
    Out().Append("<key>org.statmake.additionalLocations</key>");
    Out().BeginIndent("<dict>");
    Out().Append("<key>Italic</key>");
    Out().Append("<integer>" + std::to_string(Italic) + "</integer>");
    Out().EndIndent("</dict>");
  }
  int32_t Italic;
};

class TDSLibSkipExportGlyphs : public TFontInfoBase {
public:
  TDSLibSkipExportGlyphs(TExportBuilder& aBuilder, std::vector<const TGlyphContainer*> aGlyphs)
      : TFontInfoBase(aBuilder), fGlyphContainerList(std::move(aGlyphs)) {}
  void ExportValue() override {
    Out().Append("<key>public.skipExportGlyphs</key>");
    Out().BeginIndent("<array>");
    // The names are read when the entry is stored, not when it is added. Store runs inside
    // WriteDocument, while the forced unique names are still in place, so the list agrees with the
    // names used in the rules.
    for (const TGlyphContainer* g : fGlyphContainerList) Out().Append("<string>" + Esc(g->Name()) + "</string>");
    Out().EndIndent("</array>");
  }
  const std::vector<const TGlyphContainer*>& GlyphContainerList() const { return fGlyphContainerList; }

private:
  std::vector<const TGlyphContainer*> fGlyphContainerList;
};

// Feature variations of the same substitutions, with their condition sets.
struct TVariationGroup {
  // Points into the variation that opened the group. The variations that joined later have
  // substitutions that match it, so one set speaks for all.
  const TVarFeatureSubstitutions* fSubstitutions = nullptr;
  std::vector<const TVarConditions*> fConditionsSet;
  void AddConditions(const TVarConditions& aConditions) { fConditionsSet.push_back(&aConditions); }
};

// Gathers variations with matching substitutions, so that they become one rule with several
// condition sets, of which any one is enough to apply it. If the first and third of three
// variations match, there are two groups and the first holds two condition sets. Groups keep the
// order in which they first appear.
class TVariationGroups {
public:
  void BuildGroups(const TOpenTypeFeatureVariationList& aVariations) {
    for (int v = 0; v < aVariations.Count(); ++v) {
      const TOpenTypeFeatureVariation& variation = *aVariations[v];
      TVariationGroup* group = FindGroup(variation.fSubstitutions);
      if (!group) {
        // Adding an item may move the others in memory, so a group pointer is used only within its
        // own pass of the loop.
        fItems.emplace_back();
        group = &fItems.back();
        group->fSubstitutions = &variation.fSubstitutions;
      }
      group->AddConditions(variation.fConditions);
    }
  }
  const std::vector<TVariationGroup>& Items() const { return fItems; }

private:
  TVariationGroup* FindGroup(const TVarFeatureSubstitutions& aSubstitutions) {
    for (TVariationGroup& g : fItems)
      if (g.fSubstitutions->Matches(aSubstitutions)) return &g;
    return nullptr;
  }
  std::vector<TVariationGroup> fItems;
};

}  // namespace

// --- TStringBuilderEx

void TStringBuilderEx::Append(const std::string& aText) {
  // One call makes one line at the present depth; line breaks inside the text are not indented.
  fLines.push_back(std::string(static_cast<size_t>(fIndent), ' ') + aText);
}

// The opening tag is written at the old depth and only what follows moves in. Empty text changes
// the depth alone.
void TStringBuilderEx::BeginIndent(const std::string& aText) {
  if (!aText.empty()) Append(aText);
  fIndent += 2;
}

void TStringBuilderEx::EndIndent(const std::string& aText) {
  // The depth is lowered first, so the closing tag lines up with its opening tag. The floor of 0
  // matters because a negative depth, cast to size_t in Append, would ask for an enormous string.
  fIndent = std::max(0, fIndent - 2);
  if (!aText.empty()) Append(aText);
}

void TStringBuilderEx::ExportLocalisedNames(const std::string& aElement, const TSingleNameList& aNames) {
  if (aNames.GetNonDefaultCount() == 0) return;
  for (int i = 0; i < aNames.Count(); ++i) {
    const TSingleName& name = aNames.Get(i);
    // Only the names in other languages become elements. For style and family names the caller has
    // already put the default name into an attribute.
    if (name.IsDefault()) continue;
    Append("<" + aElement + " xml:lang=\"" + Esc(LcidToLocaleName(name.Language)) + "\">" + Esc(name.Value) + "</" +
           aElement + ">");
  }
}

void TStringBuilderEx::SaveToFile(const std::string& aFileName) const { SaveStringListUTF8(fLines, aFileName); }

// --- TDesignSpaceExporter

TDesignSpaceExporter::TDesignSpaceExporter() : fRulesFeature(OTTag("rvrn")) {}

TDesignSpaceExporter::~TDesignSpaceExporter() = default;

std::string TDesignSpaceExporter::FileNameComponent(std::string_view aName, const std::string& aFallback) {
  // Cleans the name in steps whose order counts. Each leading point becomes an underscore, so
  // "..Bold" gives "__Bold".
  std::string name = TSystemUtils::GetValidFileName(std::string(aName));
  // What file names cannot hold is gone; nothing left gives "file".
  if (name == "file" && Trim(aName) != "file") name = aFallback;
  // No hidden folder, no "." or "..".
  for (char& c : name) {
    if (c != '.') break;
    c = '_';
  }
  // Only the part before the first point decides, since a reserved device name stays reserved with
  // an extension: if "con" is reserved, "con.x" becomes "_con.x".
  if (IsReservedFileName(name.substr(0, name.find('.')))) name = "_" + name;
  // Cut after the underscore was added, so that it is counted in the limit too.
  name = CutToBytes(std::move(name), kMaxComponentBytes);
  return name.empty() ? aFallback : name;
}

// A master without a name is called after its place on the axes.
std::string TDesignSpaceExporter::MasterName(const TFontMaster& aMaster) const {
  const std::string name = aMaster.GetName();
  return name.empty() ? fFontContainer->VariationAxes().DisplayName(aMaster.Coordinates()) : name;
}

void TDesignSpaceExporter::PrepareFileNames() {
  fSourceNames.clear();
  fSourceFileNames.clear();
  fInstanceFileNames.clear();
  // Holds the lower-case names taken in one folder. It is emptied before the instances, which go
  // to another folder and may repeat the names of masters.
  std::set<std::string> used;
  const TFontMasters& masters = fFontContainer->FontMasters();
  for (int i = 0; i < masters.Count(); ++i) {
    // Both source lists run parallel to the masters. The display names may repeat while the file
    // names may not: masters "Light" and "light" get masters/Light.ufo and masters/light-2.ufo.
    fSourceNames.push_back(MasterName(masters[i]));
    fSourceFileNames.push_back("masters/" + UniqueIn(used, FileNameComponent(fSourceNames.back(), "Master")) + ".ufo");
  }
  used.clear();
  // The list made here has entries for included instances only, so its index is not the instance's
  // index; WriteInstances counts along with it.
  const TVarInstances& instances = fFontContainer->VarInstances();
  for (int i = 0; i < instances.Count(); ++i)
    if (instances[i].Include())
      fInstanceFileNames.push_back(
          "instances/" + UniqueIn(used, FileNameComponent(instances[i].StyleName().GetDefaultName(), "Instance")) +
          ".ufo");
}

void TDesignSpaceExporter::ExportToFile(TFontContainer& aFontContainer, const std::string& aFile) {
  fFontContainer = &aFontContainer;
  fMasterFolders.clear();
  TMemoryStream names;
  // Saved before the first change, so there is something to go back to at whatever point the
  // writing fails.
  aFontContainer.SaveGlyphNamesToStream(names);
  aFontContainer.BeginUpdate();
  // The names come back whatever happens while the document is written.
  struct TRestore {
    TFontContainer& fFont;
    TMemoryStream& fNames;
    ~TRestore() {
      // Nothing may leave this destructor: an exception thrown while another one unwinds ends the
      // program. Because errors are swallowed here, EndUpdate runs even when the names cannot be
      // loaded.
      try {
        // Writing left the position at the end of the stream, so it has to go back to the start
        // before reading.
        fNames.SetPosition(0);
        fFont.LoadGlyphNamesFromStream(fNames);
      } catch (...) {
      }
      fFont.EndUpdate(false);
    }
  };
  {
    // Created before the names are forced, so that a failure halfway through the renaming is
    // undone as well.
    TRestore restore{aFontContainer, names};
    // The document refers to glyphs by name in its rules and its skip list, so the names must be
    // settled before any line is written.
    aFontContainer.ForceBasicUniqueGlyphNames();
    PrepareFileNames();
    WriteDocument();
  }
  if (fAbort) return;
  // A bare file name has no parent folder, and the masters then go below the current folder.
  const fs::path folder = fs::path(aFile).parent_path();
  ExportMasters(folder.empty() ? std::string(".") : folder.string());
  // The document last: until every master is written, the previous
  // document stays as it was, so a failed or cancelled export never leaves
  // one that names missing or half-written sources.
  if (!fAbort) fBuilder.SaveToFile(aFile);
}

void TDesignSpaceExporter::WriteDocument() {
  fBuilder.Append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  fBuilder.BeginIndent("<designspace format=\"5.0\">");
  // The parts run in this order, with one test for a cancel after each. Leaving early leaves the
  // root element open, but ExportToFile then returns without saving the lines.
  for (void (TDesignSpaceExporter::*part)() :
       {&TDesignSpaceExporter::WriteAxes, &TDesignSpaceExporter::WriteLocationLabels,
        &TDesignSpaceExporter::WriteSources, &TDesignSpaceExporter::WriteInstances, &TDesignSpaceExporter::WriteRules,
        &TDesignSpaceExporter::WriteVariableFonts}) {
    (this->*part)();
    if (fAbort) return;
  }
  // Has to follow WriteRules, which determines the feature tag that the library may record.
  WriteLib();
  fBuilder.EndIndent("</designspace>");
}

// --- axes and labels

void TDesignSpaceExporter::WriteAxes() {
  const TVariationAxes& axes = fFontContainer->VariationAxes();
  const std::string elided = fFontContainer->StyleAttributes().ElidedFallbackNames.GetDefaultName();
  fBuilder.BeginIndent(elided.empty() ? std::string("<axes>") : "<axes elidedfallbackname=\"" + Esc(elided) + "\">");
  for (int i = 0; i < axes.Count(); ++i) {
    const TVariationAxis& axis = axes[i];
    // WriteLocation makes the same test, so the axes listed here and the dimensions of each
    // location stay in step.
    if (!axis.axisUsed) continue;
    const std::string tag = Esc(TagToString(axis.AxisTag));
    // A discrete axis has separate stops instead of a range, so it lists its values where other
    // axes give minimum and maximum.
    if (axis.axisDiscrete)
      fBuilder.BeginIndent("<axis tag=\"" + tag + "\" default=\"" + Num(axis.defaultValue) + "\" values=\"" +
                           DiscreteAxisValues(i) + "\" name=\"" + Esc(AxisName(axis)) + "\">");
    else
      fBuilder.BeginIndent("<axis tag=\"" + tag + "\" minimum=\"" + Num(axis.minValue) + "\" default=\"" +
                           Num(axis.defaultValue) + "\" maximum=\"" + Num(axis.maxValue) + "\" name=\"" +
                           Esc(AxisName(axis)) + "\">");
    fBuilder.ExportLabelnames(axis.Names);
    WriteAxisLabels(i);
    const TAxisValueMaps& maps = axis.AxisValueMaps;
    // A map is needed only where user and design values are not in a straight-line relation; input
    // is the user value and output the design value.
    if (maps.NonLinear())
      for (int m = 0; m < maps.Count(); ++m)
        fBuilder.Append("<map input=\"" + Num(maps[m].fromCoordinate) + "\" output=\"" + Num(maps[m].toCoordinate) +
                        "\"/>");
    fBuilder.EndIndent("</axis>");
  }
  fBuilder.EndIndent("</axes>");
}

// Takes the stops from the masters, since an axis value without a master has no source. Three
// masters at 1, 0 and 1 give "0 1"; a font without masters gives empty text.
std::string TDesignSpaceExporter::DiscreteAxisValues(int aAxisIndex) const {
  const TVariationAxis& axis = fFontContainer->VariationAxes()[aAxisIndex];
  const TFontMasters& masters = fFontContainer->FontMasters();
  std::vector<float> values;
  for (int i = 0; i < masters.Count(); ++i) {
    const TVarCoordinates& c = masters[i].Coordinates();
    const int location = axis.LocationIndex();
    // LocationIndex is the axis's place within a master's coordinates, which need not be its index
    // in the axis list. A master without a coordinate there adds no value.
    if (location < 0 || location >= c.Count()) continue;
    // Reduced to float so that tiny differences from the conversion do not turn one stop into two
    // in the exact comparison below.
    const auto value = static_cast<float>(axis.DesignSpaceToUser(c[location]));
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  }
  std::sort(values.begin(), values.end());
  std::string text;
  for (float v : values) text += (text.empty() ? "" : " ") + Num(v);
  return text;
}

void TDesignSpaceExporter::WriteAxisLabels(int aAxisIndex) {
  // Must stay a reference into the font's own list: the loop finds the values of this axis by
  // comparing addresses, and a copy would match none.
  const TVariationAxis& axis = fFontContainer->VariationAxes()[aAxisIndex];
  const TStatAxisValues& values = fFontContainer->StyleAttributes().StatAxisValues;
  TExportBuilder labels(fBuilder);
  for (int i = 0; i < values.Count(); ++i) {
    const TStatAxisValue& value = values[i];
    if (value.format >= 1 && value.format <= 3 && value.axisCombinations.Count() == 1 &&
        value.axisCombinations[0].axis == &axis)
      labels.Add<TDSLabel>(value);
  }
  // The ordering is written only where it differs from the axis's index. An axis at index 2 with
  // ordering 0 therefore gets a labels element even without labels, as its place would otherwise
  // be lost; one in its natural place without labels gets nothing.
  const bool ordered = aAxisIndex == axis.axisOrdering;
  if (ordered && labels.Empty()) return;
  fBuilder.BeginIndent(ordered ? std::string("<labels>")
                               : "<labels ordering=\"" + std::to_string(axis.axisOrdering) + "\">");
  labels.Store();
  fBuilder.EndIndent("</labels>");
}

void TDesignSpaceExporter::WriteLocationLabels() {
  const TStatAxisValues& values = fFontContainer->StyleAttributes().StatAxisValues;
  TExportBuilder labels(fBuilder);
  for (int i = 0; i < values.Count(); ++i)
    if (values[i].format == 4) labels.Add<TDSLabels4>(values[i]);
  if (labels.Empty()) return;
  fBuilder.BeginIndent("<labels>");
  labels.Store();
  fBuilder.EndIndent("</labels>");
}

// --- sources and instances

void TDesignSpaceExporter::WriteLocation(const TVarCoordinates& aCoordinates) {
  const TVariationAxes& axes = fFontContainer->VariationAxes();
  // Without a used axis there would be no dimension to write, so the element is left out.
  if (axes.Used() == 0) return;
  fBuilder.BeginIndent("<location>");
  for (int i = 0; i < axes.Count(); ++i) {
    const TVariationAxis& axis = axes[i];
    if (!axis.axisUsed) continue;
    const int location = axis.LocationIndex();
    // A coordinate that is missing from the list falls back to the axis default. The values are
    // design values, hence xvalue here and not the uservalue of the labels.
    const float value = location >= 0 && location < aCoordinates.Count() ? aCoordinates[location]
                                                                          : static_cast<float>(axis.DesignSpaceDef());
    fBuilder.Append("<dimension name=\"" + Esc(AxisName(axis)) + "\" xvalue=\"" + Num(value) + "\"/>");
  }
  fBuilder.EndIndent("</location>");
}

void TDesignSpaceExporter::WriteSources() {
  const TFontMasters& masters = fFontContainer->FontMasters();
  const std::string family = Esc(fFontContainer->GlobalMetrics().fFontName.GetDefaultName());
  fBuilder.BeginIndent("<sources>");
  // The lists of PrepareFileNames are read by master index, so masters must not be added, removed
  // or moved between the two calls.
  for (int i = 0; i < masters.Count(); ++i) {
    const std::string name = Esc(fSourceNames[static_cast<size_t>(i)]);
    fBuilder.BeginIndent("<source familyname=\"" + family + "\" filename=\"" +
                         Esc(fSourceFileNames[static_cast<size_t>(i)]) + "\" name=\"" + name + "\" stylename=\"" +
                         name + "\">");
    WriteLocation(masters[i].Coordinates());
    fBuilder.EndIndent("</source>");
  }
  fBuilder.EndIndent("</sources>");
}

void TDesignSpaceExporter::WriteInstances() {
  const TVarInstances& instances = fFontContainer->VarInstances();
  const TSingleNameList& familyNames = fFontContainer->GlobalMetrics().fFontName;
  const std::string family = Esc(familyNames.GetDefaultName());
  fBuilder.BeginIndent("<instances>");
  // Counts the instances written so far and so indexes fInstanceFileNames. The test and the order
  // must stay the same as in PrepareFileNames: if the first of three instances is excluded, the
  // second takes entry 0 and the third entry 1.
  size_t included = 0;
  for (int i = 0; i < instances.Count(); ++i) {
    TVarInstance& instance = instances[i];
    if (!instance.Include()) continue;
    const std::string style = Esc(instance.StyleName().GetDefaultName());
    fBuilder.BeginIndent("<instance familyname=\"" + family + "\" filename=\"" + Esc(fInstanceFileNames[included++]) +
                         "\" name=\"" + style + "\" stylename=\"" + style + "\">");
    WriteLocation(instance.Coordinates());
    // Names in other languages follow the location. The family names are the font's and repeat for
    // each instance, while the other three lists are the instance's own.
    fBuilder.ExportLocalisedNames("stylename", instance.StyleName());
    fBuilder.ExportLocalisedNames("familyname", familyNames);
    fBuilder.ExportLocalisedNames("stylemapstylename", instance.NameFontSubfamily());
    fBuilder.ExportLocalisedNames("stylemapfamilyname", instance.NameFontFamily());
    fBuilder.EndIndent("</instance>");
  }
  fBuilder.EndIndent("</instances>");
}

// --- rules

void TDesignSpaceExporter::WriteRules() {
  const TOpenTypeFeatureVariationList& variations = fFontContainer->GetFeatureSet().Variations();
  if (variations.Count() == 0) return;
  fRulesFeature = OTTag("rvrn");
  const TVarFeatureSubstitutions& first = variations[0]->fSubstitutions;
  // One tag serves the whole document, so the first substitution of the first variation decides.
  // Without a source feature there, "rvrn" stands.
  if (first.Count() > 0 && first[0]->fFeatureFrom) fRulesFeature = first[0]->fFeatureFrom->fTag;
  // "rclt" is applied after the other substitutions, which the format expresses as processing
  // last. Other tags that differ from "rvrn" are recorded by WriteLib.
  fBuilder.BeginIndent(fRulesFeature == OTTag("rclt") ? "<rules processing=\"last\">" : "<rules>");
  TVariationGroups groups;
  groups.BuildGroups(variations);
  for (const TVariationGroup& group : groups.Items()) {
    fBuilder.BeginIndent("<rule>");
    for (const TVarConditions* conditions : group.fConditionsSet) {
      fBuilder.BeginIndent("<conditionset>");
      for (int c = 0; c < conditions->Count(); ++c) {
        const TVarCondition& condition = *(*conditions)[c];
        // A condition without an axis has no name to refer to and is dropped from the set.
        if (!condition.fAxis) continue;
        const TVariationAxis& axis = *condition.fAxis;
        // Conditions are kept in user values and written in design values.
        const double lo = axis.UserToDesignSpace(condition.fMin), hi = axis.UserToDesignSpace(condition.fMax);
        // A limit that coincides with the end of the axis is left out. The tolerance is needed
        // because the converted value may differ from that end in its last digits. On an axis from
        // 100 to 900 a condition from 600 to 900 is written with minimum 600 alone.
        const bool writeMin = std::fabs(lo - axis.DesignSpaceMin()) > kLimitTolerance;
        const bool writeMax = std::fabs(hi - axis.DesignSpaceMax()) > kLimitTolerance;
        std::string text = "condition name=\"" + Esc(AxisName(axis)) + "\"";
        // A condition needs one limit at least; the whole range gives both.
        if (writeMin || !writeMax) text += " minimum=\"" + Num(lo) + "\"";
        // If neither limit differs from the axis, both tests for the opposite side succeed and
        // both attributes are written, which keeps the condition valid.
        if (writeMax || !writeMin) text += " maximum=\"" + Num(hi) + "\"";
        fBuilder.Append("<" + text + "/>");
      }
      fBuilder.EndIndent("</conditionset>");
    }
    const TVarFeatureSubstitutions& substitutions = *group.fSubstitutions;
    for (int s = 0; s < substitutions.Count(); ++s) {
      const TOpenTypeFeature* to = substitutions[s]->fFeatureTo;
      // A substitution without a replacing feature has no lookups to spell out.
      if (!to) continue;
      for (int l = 0; l < to->fLookups.Count(); ++l) WriteSubstitutions(*to->fLookups[l]);
    }
    fBuilder.EndIndent("</rule>");
  }
  fBuilder.EndIndent("</rules>");
}

void TDesignSpaceExporter::WriteSubstitutions(const TAbstractFeatureSetLookup& aLookup) {
  // A rule can only swap one glyph for another, so just the single substitution lookups are
  // translated and other kinds add no line.
  if (!dynamic_cast<const TGSUBSingleLookup*>(&aLookup)) return;
  const TFeatureSetLookupSubList& subtables = aLookup.SubTables();
  for (int s = 0; s < subtables.Count(); ++s) {
    const auto* sub = dynamic_cast<const TGSUBSingleLookupSub*>(subtables[s]);
    if (!sub) continue;
    for (int i = 0; i < sub->Items().Count(); ++i) {
      const TGSUBSimpleItem& item = *sub->Items()[i];
      // Only items with one glyph class on each side can be written as pairs of names.
      if (item.Input().Count() != 1 || item.Output().Count() != 1) continue;
      const TGlyphClass* input = item.Input()[0];
      const TGlyphClass* output = item.Output()[0];
      // The test for an empty output class is what makes the fallback to its first glyph below
      // possible.
      if (!input || !output || output->fGlyphs.empty()) continue;
      for (size_t g = 0; g < input->fGlyphs.size(); ++g) {
        // Glyphs are paired by position, and input glyphs beyond the end of the output class take
        // its first glyph. Input a, b, c with output x, y gives a to x, b to y and c to x; an
        // output class of one glyph serves the whole input.
        const TGlyphContainer* with = g < output->fGlyphs.size() ? output->fGlyphs[g] : output->fGlyphs[0];
        fBuilder.Append("<sub name=\"" + Esc(input->fGlyphs[g]->Name()) + "\" with=\"" + Esc(with->Name()) + "\"/>");
      }
    }
  }
}

// --- variable fonts and the library

void TDesignSpaceExporter::WriteVariableFonts() {
  const TVFVariableFonts& fonts = fFontContainer->VariableFonts();
  if (fonts.Count() == 0) return;
  fBuilder.BeginIndent("<variable-fonts>");
  for (int f = 0; f < fonts.Count(); ++f) {
    const TVFVariableFont& font = fonts.Get(f);
    std::string text = "name=\"" + Esc(font.Name()) + "\"";
    if (!font.FileName().empty()) text += " filename=\"" + Esc(font.FileName()) + "\"";
    fBuilder.BeginIndent("<variable-font " + text + ">");
    // A variable font without subsets is written without the enclosing axis-subsets element.
    if (font.Count() > 0) {
      fBuilder.BeginIndent("<axis-subsets>");
      for (int s = 0; s < font.Count(); ++s) {
        const TVFSubset& subset = font.Get(s);
        const TVFSubsetIncludes includes = subset.Includes();
        std::string line = "name=\"" + Esc(subset.Name()) + "\"";
        // A user value pins the axis to one place, so limits and default are not written beside
        // it. Otherwise just the limits that were set appear: 300 and 700 give userminimum and
        // usermaximum, and a limit that was not set leaves no attribute.
        if (includes.Contains(TVFSubsetInclude::siUserValue)) {
          line += " uservalue=\"" + Num(subset.UserValue()) + "\"";
        } else {
          if (includes.Contains(TVFSubsetInclude::siUserMinimum))
            line += " userminimum=\"" + Num(subset.UserMinimum()) + "\"";
          if (includes.Contains(TVFSubsetInclude::siUserMaximum))
            line += " usermaximum=\"" + Num(subset.UserMaximum()) + "\"";
          if (includes.Contains(TVFSubsetInclude::siUserDefault))
            line += " userdefault=\"" + Num(subset.UserDefault()) + "\"";
        }
        fBuilder.Append("<axis-subset " + line + "/>");
      }
      fBuilder.EndIndent("</axis-subsets>");
    }
    fBuilder.EndIndent("</variable-font>");
  }
  fBuilder.EndIndent("</variable-fonts>");
}

void TDesignSpaceExporter::WriteLib() {
  TExportBuilder lib(fBuilder);
  // The rules element already expresses these two tags, as plain rules and as processing last; any
  // other tag needs its own key.
  if (fRulesFeature != OTTag("rvrn") && fRulesFeature != OTTag("rclt")) lib.Add<TDSRulesFeature>(fRulesFeature);
  // The italic location of an "ital" axis the font does not vary along.
  const TVariationAxis* italic = fFontContainer->VariationAxes().FindByTag(TTag("ital"));
  // An axis that is in use has its position in every source location, so only an unused one needs
  // this extra entry.
  if (italic && !italic->axisUsed) {
    const TStatAxisValue* best = fFontContainer->StyleAttributes().StatAxisValues.GetBestValue(italic, 0);
    // The value becomes a flag: within 0.0001 of zero it is 0, anything else is 1. If there is no
    // fitting STAT value, or it covers several axes, nothing is written.
    if (best && best->axisCombinations.Count() == 1)
      lib.Add<TDSLocationItalic>(std::fabs(best->axisCombinations[0].value) <= kLimitTolerance ? 0 : 1);
  }
  std::vector<const TGlyphContainer*> skipped;
  for (int g = 0; g < fFontContainer->Count(); ++g) {
    const TGlyphContainer* glyph = fFontContainer->Items(g);
    // These glyphs are still written to the masters, which are exported with everything included;
    // the list tells the font compiler to leave them out of the finished font.
    if (!IsExportedToDesktop(glyph->ExportOptions())) skipped.push_back(glyph);
  }
  if (!skipped.empty()) lib.Add<TDSLibSkipExportGlyphs>(std::move(skipped));
  // Tested before the opening tags, so a font with nothing to record gets no empty library.
  if (lib.Empty()) return;
  fBuilder.BeginIndent("<lib>");
  fBuilder.BeginIndent("<dict>");
  lib.Store();
  fBuilder.EndIndent("</dict>");
  fBuilder.EndIndent("</lib>");
}

// --- the masters

void TDesignSpaceExporter::ExportMasters(const std::string& aFolder) {
  const TFontMasters& masters = fFontContainer->FontMasters();
  // The count and the index below are members because ReportMasterProgress reads them while a
  // master is being exported.
  fMasterCount = masters.Count();
  for (int i = 0; i < fMasterCount; ++i) {
    fMasterIndex = i;
    // A new exporter for each master, so no setting or state carries over. Its progress callback
    // captures this object and ends with the loop pass.
    TUFOExporter exporter;
    exporter.OnProgress = [this](const std::string& aText, int aPosition) { ReportMasterProgress(aText, aPosition); };
    // Every glyph in every master (one without a layer of its own there is
    // interpolated), so that the masters' feature code, which names the
    // glyphs, compiles to the same lookups and the masters merge.
    exporter.SetIncludeAll(true);
    // The same relative name stands in the document's source element, so the folder must be the
    // one that receives the document.
    const std::string path = (fs::path(aFolder) / fSourceFileNames[static_cast<size_t>(i)]).string();
    // The master by its place in the list: names may repeat.
    exporter.ExportToFolder(*fFontContainer, &masters[i], path);
    // Recorded before the test for a cancel, so a folder whose export was cut short is listed too;
    // one whose export raised an error is not.
    fMasterFolders.push_back(path);
    if (fAbort) break;
  }
}

void TDesignSpaceExporter::ReportMasterProgress(const std::string& aText, int aPosition) {
  // Keeps a report that comes outside a master export from dividing by zero or reading before the
  // start of the names.
  if (fMasterCount < 1 || fMasterIndex < 0) return;
  const std::string text = "Master: " + fSourceNames[static_cast<size_t>(fMasterIndex)] + " -> " + aText;
  // Each master gets an equal share of the scale, with aPosition taken as its own percentage. For
  // the second of four masters at 50, (50 + 100) / 4 gives 37, rounded down.
  if (OnProgress) OnProgress(text, (aPosition + fMasterIndex * 100) / fMasterCount);
}

}  // namespace vf
