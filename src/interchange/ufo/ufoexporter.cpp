#include "interchange/ufo/ufoexporter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "fontdata/opentypetags.h"
#include "fontdata/tagsettings.h"
#include "foundation/exceptions.h"
#include "foundation/textconv.h"
#include "interchange/sourceanchors.h"
#include "interchange/ufo/ufofontinfolist.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/layoutservices.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/anchorlayers.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/files.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

namespace fs = std::filesystem;

// File names stay within the 255 bytes a Linux file name may have, with the
// extension and a counter.
constexpr size_t kMaxFileNameBytes = 248;
constexpr size_t kMaxNumberedFileNameBytes = 235;

// Between a ligature anchor's class name and its component's number.
constexpr std::string_view kLigatureSeparator = "_ligComponent_";

// The group name of a kerning class: the side's "public.kern1." or
// "public.kern2." in front unless the name has it ("kern1.A" becomes
// "public.kern1.A").
std::string GroupName(const std::string& aClassName, int aSide) {
  const std::string prefix = aSide == 1 ? "kern1." : "kern2.";
  if (aClassName.rfind("public." + prefix, 0) == 0) return aClassName;
  if (aClassName.rfind(prefix, 0) == 0) return "public." + aClassName;
  return "public." + prefix + aClassName;
}

// One side's kerning groups: a group per distinct glyph list, in the order
// met. A glyph takes part in one group per side only (as the UFO format
// demands): a later group leaves out the glyphs an earlier one holds, and
// answers them as its left-out glyphs.
class TKerningSide {
public:
  explicit TKerningSide(int aSide) : fSide(aSide) {}

  // The kerning key of the class: the glyph's name for a single glyph, else
  // the name of its group (made on first use).
  const std::string& KeyOf(const TGlyphClass& aClass) {
    if (const auto known = fByClass.find(&aClass); known != fByClass.end()) return known->second;
    std::string key;
    if (aClass.IsSingleClass() && aClass.Count() == 1) {
      key = aClass.fGlyphs[0]->Name();
    } else if (const auto same = fByGlyphs.find(aClass.fGlyphs); same != fByGlyphs.end()) {
      key = fGroups[same->second].first;
    } else {
      key = GroupName(aClass.Name(), fSide);
      for (int n = 1; !fNames.insert(key).second; ++n) key = GroupName(aClass.Name(), fSide) + "." + FormatUFOInteger(n);
      std::vector<const TGlyphContainer*> members, leftOut;
      for (const TGlyphContainer* g : aClass.fGlyphs) {
        if (const auto [at, added] = fGroupOf.emplace(g, key); added)
          members.push_back(g);
        else if (at->second != key)
          leftOut.push_back(g);
      }
      fByGlyphs.emplace(aClass.fGlyphs, fGroups.size());
      if (!leftOut.empty()) fLeftOut.emplace(key, std::move(leftOut));
      fGroups.emplace_back(key, std::move(members));
    }
    return fByClass.emplace(&aClass, std::move(key)).first->second;
  }

  // The glyphs of the group aKey's class that an earlier group holds.
  const std::vector<const TGlyphContainer*>* LeftOut(const std::string& aKey) const {
    const auto found = fLeftOut.find(aKey);
    return found == fLeftOut.end() ? nullptr : &found->second;
  }
  // The group that holds aGlyph.
  const std::string& GroupOf(const TGlyphContainer* aGlyph) const { return fGroupOf.at(aGlyph); }

  void AddGroups(TStringList& aLines) const {
    for (const auto& [name, members] : fGroups) {
      aLines.push_back("  <key>" + EscapeUFOText(name) + "</key>");
      aLines.emplace_back("  <array>");
      for (const TGlyphContainer* g : members) aLines.push_back("    <string>" + EscapeUFOText(g->Name()) + "</string>");
      aLines.emplace_back("  </array>");
    }
  }

private:
  int fSide;
  std::map<const TGlyphClass*, std::string> fByClass;
  std::map<std::vector<TGlyphContainer*>, size_t> fByGlyphs;
  std::vector<std::pair<std::string, std::vector<const TGlyphContainer*>>> fGroups;
  std::unordered_set<std::string> fNames;
  std::unordered_map<const TGlyphContainer*, std::string> fGroupOf;
  std::unordered_map<std::string, std::vector<const TGlyphContainer*>> fLeftOut;
};

}  // namespace

TUFOExporter::TUFOExporter() : fFontContainer(std::make_unique<TFontContainer>()) {}

TUFOExporter::~TUFOExporter() = default;

std::string TUFOExporter::PathOf(const std::string& aName) const { return (fs::path(fFolder) / aName).string(); }

void TUFOExporter::Save(const std::string& aPath, const TStringList& aLines) {
  size_t size = 0;
  for (const std::string& line : aLines) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < aLines.size(); ++i) {
    if (i) text += '\n';
    text += aLines[i];
  }
  fWriter->Write(aPath, text);
}

void TUFOExporter::SavePlist(const std::string& aName, const TStringList& aBody) {
  TStringList lines;
  lines.reserve(aBody.size() + 4);
  AddPlistHeader(lines);
  lines.insert(lines.end(), aBody.begin(), aBody.end());
  AddPlistFooter(lines);
  Save(PathOf(aName), lines);
}

// --- preparation

void TUFOExporter::Prepare(TFontContainer& aFontContainer, const TBaseLayer* aLayer) {
  if (!aLayer) RaiseError(std::string("No layer to export"));
  // A master is found by its place in the list: names may repeat.
  int masterIndex = -1;
  const TFontMasters& sourceMasters = aFontContainer.FontMasters();
  for (int i = 0; i < sourceMasters.Count() && masterIndex < 0; ++i)
    if (&sourceMasters[i] == aLayer) masterIndex = i;
  if (aLayer->IsMaster() && masterIndex < 0) RaiseError(std::string("The master to export is not one of the font's"));
  fLayerIsMaster = masterIndex >= 0;
  TVarTuple tuple = aLayer->GetTuple();
  RegisterLayoutServices();  // the copy makes lookups by kind
  {
    TFontUpdateScope bracket(*fFontContainer);
    fFontContainer->AssignVX14(aFontContainer);
    TFontMasters& masters = fFontContainer->FontMasters();
    fLayer = fLayerIsMaster ? &masters[masterIndex] : &masters.ForceMaster(tuple, false);
    DoProgress("Preparing glyph names", 20);
    fFontContainer->ForceBasicUniqueGlyphNames();
  }
  // Glyphs without a layer of their own go before the default master gives
  // every glyph one.
  if (!fIncludeAll) {
    fFontContainer->RemoveGlyphsWithoutLayer(fLayer);
    fFontContainer->GetFeatureSet().CleanUp();
  }
  {
    TFontUpdateScope bracket(*fFontContainer);
    TFontMaster& master = fLayer->AsMaster();
    if (master.GetName().empty())
      master.SetName(fFontContainer->VariationAxes().DisplayName(master.GetTuple()));
    fFontContainer->ForceDefault(&master);
    fFontContainer->ForceSingleInstance();
    // A UFO holds one master: the copy becomes a static font at it, so the
    // feature code holds that master's values and no design-space syntax
    // (named locations, condition sets) that a UFO's compiler cannot read;
    // a designspace carries the axes and the feature variations itself.
    fFontContainer->RemoveVar();
    fFontContainer->GetFeatureSet().Variations().Clear();
    for (int a = fFontContainer->VariationAxes().Count() - 1; a >= 0; --a) fFontContainer->DeleteVariationAxis(a);
  }
  fMetricsInstance = fFontContainer->FontMasters().MetricsNeeded(*fLayer);
}

void TUFOExporter::PrepareGlyphFileNames() {
  if (fAbort) return;
  DoProgress("Preparing glyph file names", 22);
  fGlyphFilenames.clear();
  std::unordered_set<std::string> used;
  for (int32_t g = 0; g < fFontContainer->Count(); ++g) {
    TGlyphContainer* glyph = (*fFontContainer)[g];
    std::string name = CutToBytes(GlyphNameToFileName(glyph->Name()), kMaxFileNameBytes);
    if (name.empty()) name = "_";
    if (used.count(name)) {
      const std::string base = CutToBytes(name, kMaxNumberedFileNameBytes);
      for (int64_t counter = 1;; ++counter) {
        std::string digits = FormatUFOInteger(counter);
        name = base + std::string(15 - std::min<size_t>(15, digits.size()), '0') + digits;
        if (!used.count(name)) break;
      }
    }
    used.insert(name);
    fGlyphFilenames.emplace_back(std::move(name), glyph);
  }
  std::stable_sort(fGlyphFilenames.begin(), fGlyphFilenames.end(),
                   [](const auto& a, const auto& b) { return a.second->Name() < b.second->Name(); });
}

// --- the folder

void TUFOExporter::ExportToFolder(TFontContainer& aFontContainer, const TBaseLayer* aLayer,
                                  const std::string& aFolder) {
  fFolder = aFolder;
  DoProgress("Preparing UFO export", 1);
  Prepare(aFontContainer, aLayer);
  std::error_code ec;
  fs::create_directories(PathOf("glyphs"), ec);
  if (ec) throw EWriteError("Cannot create the folder " + PathOf("glyphs") + ": " + ec.message());
  fWriter = std::make_unique<TFileBatchWriter>();
  try {
    PrepareGlyphFileNames();
    ExportMetaInfo();
    ExportFontInfo();
    ExportContents();
    ExportGlyphs();
    ExportLib();
    ExportLayerContents();
    ExportFeatures();
    fWriter->Commit();
  } catch (...) {
    fWriter.reset();  // what was written before the error takes its place
    throw;
  }
  fWriter.reset();
}

void TUFOExporter::ExportContents() {
  if (fAbort) return;
  DoProgress("Exporting glyph contents", 28);
  TStringList body;
  body.reserve(fGlyphFilenames.size() * 2 + 2);
  body.emplace_back("<dict>");
  for (const auto& [file, glyph] : fGlyphFilenames) {
    body.push_back("  <key>" + EscapeUFOText(glyph->Name()) + "</key>");
    body.push_back("  <string>" + EscapeUFOText(file) + ".glif</string>");
  }
  body.emplace_back("</dict>");
  SavePlist("glyphs/contents.plist", body);
}

void TUFOExporter::ExportLayerContents() {
  if (fAbort) return;
  DoProgress("Exporting layer contents", 89);
  SavePlist("layercontents.plist", {"<array>", "  <array>", "    <string>public.default</string>",
                                    "    <string>glyphs</string>", "  </array>", "</array>"});
}

// --- glyphs

// The anchor classes with mark anchors whose names end in "_" and digits:
// UFO compilers read such an ending as a ligature component's number, which
// a mark anchor cannot have, and refuse the font.
void TUFOExporter::FindQuotedAnchorClasses() {
  fQuotedAnchorClasses.clear();
  for (int32_t g = 0; g < fFontContainer->Count(); ++g) {
    TVarAnchorSetList* sets = nullptr;
    if (!fFontContainer->GlyphAnchors().FindByGlyph((*fFontContainer)[g], sets) || !sets) continue;
    for (int32_t s = 0; s < sets->Count(); ++s) {
      const TAnchorClass* anchorClass = (*sets)[s].AnchorClass();
      if ((*sets)[s].Mark() && anchorClass && !anchorClass->fIsCursive && EndsInComponentNumber(anchorClass->fName))
        fQuotedAnchorClasses.insert(anchorClass->fName);
    }
  }
}

void TUFOExporter::ExportGlyphs() {
  if (fAbort) return;
  DoProgress("Exporting glyph outlines", 35);
  FindQuotedAnchorClasses();
  const int count = static_cast<int>(fGlyphFilenames.size());
  for (int i = 0; i < count; ++i) {
    if (fAbort) return;
    DoProgressRange(35, 85, i, count);
    ExportGlyph(fGlyphFilenames[static_cast<size_t>(i)].first, *fGlyphFilenames[static_cast<size_t>(i)].second);
  }
}

void TUFOExporter::ExportGlyph(const std::string& aFileName, TGlyphContainer& aGlyph) {
  const std::unique_ptr<TLayerInstance> instance = aGlyph.Layers().InstanceNeededEx(fLayer);
  TGlyphLayerNew& layer = instance->Layer();
  TStringList lines;
  lines.emplace_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  lines.push_back("<glyph name=\"" + EscapeUFOText(aGlyph.Name()) + "\" format=\"2\">");
  std::string advance = "  <advance width=\"" + FormatUFOInteger(layer.Metrics().IntValueAW()) + "\"";
  if (fFontContainer->IncludesVertical() && layer.Metrics().IntValueAH() != 0)
    advance += " height=\"" + FormatUFOInteger(layer.Metrics().IntValueAH()) + "\"";
  lines.push_back(advance + "/>");
  for (int32_t cp : aGlyph.CodePoints())
    lines.push_back("  <unicode hex=\"" + FormatUFOHex(static_cast<uint32_t>(cp)) + "\"/>");
  if (!aGlyph.fGlyphNote.empty()) lines.push_back("  <note>" + EscapeUFOText(aGlyph.fGlyphNote) + "</note>");
  ExportGlyphAnchors(lines, aGlyph);
  const TOutlineElements& elements = layer.Outline().Elements();
  if (elements.Count() > 0) {
    lines.emplace_back("  <outline>");
    for (int32_t e = 0; e < elements.Count(); ++e) elements[e]->ExportToUFO(lines);
    lines.emplace_back("  </outline>");
  }
  ExportGlyphLib(lines, aGlyph, layer);
  lines.emplace_back("</glyph>");
  Save(PathOf("glyphs/" + aFileName + ".glif"), lines);
}

void TUFOExporter::ExportGlyphAnchors(TStringList& aLines, TGlyphContainer& aGlyph) {
  const auto anchors = SourceAnchors(*fFontContainer, aGlyph, fLayer, std::string(kLigatureSeparator));
  if (!anchors) return;
  for (const TSourceAnchor& anchor : *anchors) {
    // A class of fQuotedAnchorClasses is named in double quotes in each of
    // its anchors ("_\"top_1\"", "\"top_1\"", "\"top_1\"_ligComponent_2"),
    // which the reader takes off again.
    std::string name = anchor.Name;
    if (!fQuotedAnchorClasses.empty()) {
      const size_t start = !name.empty() && name[0] == '_' ? 1 : 0;
      size_t end = name.size();
      if (const size_t at = name.rfind(kLigatureSeparator); start == 0 && at != std::string::npos && at > 0 &&
                                                            name.find_first_not_of("0123456789", at + kLigatureSeparator.size()) == std::string::npos)
        end = at;
      if (fQuotedAnchorClasses.count(name.substr(start, end - start)))
        name = name.substr(0, start) + "\"" + name.substr(start, end - start) + "\"" + name.substr(end);
    }
    aLines.push_back("  <anchor x=\"" + FormatUFOInteger(anchor.X) + "\" y=\"" + FormatUFOInteger(anchor.Y) +
                     "\" name=\"" + EscapeUFOText(name) + "\"/>");
  }
}

void TUFOExporter::ExportGlyphLib(TStringList& aLines, TGlyphContainer& aGlyph, TGlyphLayerNew& aLayer) {
  std::string color;
  const TTagObject* tag = aLayer.TagObject().GetAvailable()  ? &aLayer.TagObject()
                          : aGlyph.TagObject().GetAvailable() ? &aGlyph.TagObject()
                                                              : nullptr;
  if (tag) {
    const TAlphaColor argb = tag->GetTagColor();
    const auto channel = [&](int aShift) { return FormatUFOGeneral(((argb >> aShift) & 0xFF) / 255.0); };
    color = channel(16) + "," + channel(8) + "," + channel(0) + "," + channel(24);
  }
  std::string origin;
  const double offset = aLayer.Metrics().VerticalOffset();
  if (fFontContainer->IncludesVertical() && std::fabs(offset) > 1e-4) origin = FormatPlistNumber(offset);
  if (color.empty() && origin.empty()) return;
  aLines.emplace_back("  <lib>");
  aLines.emplace_back("    <dict>");
  if (!color.empty()) {
    aLines.emplace_back("      <key>public.markColor</key>");
    aLines.push_back("      <string>" + color + "</string>");
  }
  if (!origin.empty()) {
    aLines.emplace_back("      <key>public.verticalOrigin</key>");
    aLines.push_back("      " + origin);
  }
  aLines.emplace_back("    </dict>");
  aLines.emplace_back("  </lib>");
}

// --- features, groups and kerning

void TUFOExporter::ExportFeatures() {
  if (fAbort) return;
  DoProgress("Exporting OpenType features", 90);
  TOpenTypeFeatureSet& features = fFontContainer->GetFeatureSet();
  features.CleanUp();
  const std::string text =
      TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octFEA, features,
                                               fFontContainer->GetDisplayName(),
                                               fFontContainer->GlobalMetrics().fNameCopyright.GetDefaultName());
  TStringList lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  Save(PathOf("features.fea"), lines);
  ExportGroupsAndKerning();
}

void TUFOExporter::ExportGroupsAndKerning() {
  TOpenTypeFeatureSet& features = fFontContainer->GetFeatureSet();
  TGPOSPairLookup* kerning = nullptr;
  int count = 0;
  for (int l = 0; l < features.Lookups().Count(); ++l)
    if (features.Lookups()[l]->GetLookupKind() == TLookupKind::lkPairAdjustment) {
      kerning = dynamic_cast<TGPOSPairLookup*>(features.Lookups()[l]);
      ++count;
    }
  if (count != 1 || !kerning) return;
  // A UFO's kerning is the kern feature's: a pair lookup of other features
  // alone (Indic distances) stays in the feature file only.
  const uint32_t kernTag = OTTag("kern");
  const auto& list = features.Features();
  bool kernFeature = false;
  for (int f = 0; f < list.Count() && !kernFeature; ++f)
    kernFeature = list[f]->fTag == kernTag && list[f]->fLookups.Contains(kerning);
  if (!kernFeature) return;
  std::vector<TGPOSPairLookupSub*> subtables;
  for (int s = 0; s < kerning->SubTables().Count(); ++s) {
    auto* sub = static_cast<TGPOSPairLookupSub*>(kerning->SubTables()[s]);
    if (sub->GetValueFormatsLeft() != TValueFormats{TValueFormat::vfXAdvance} ||
        !sub->GetValueFormatsRight().Empty())
      return;
    subtables.push_back(sub);
  }
  // Groups of each side in the order met, then the pairs by first side; of
  // two pairs of the same sides the first applies, as in the lookup.
  TKerningSide first(1), second(2);
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, int16_t>>>> rows;
  std::map<std::string, size_t> rowOf;
  std::map<std::string, std::unordered_set<std::string>> seen;
  // A subtable of class pairs takes every first glyph of its pairs, kerned
  // or not: a later subtable's pair whose first glyphs are all taken kerns
  // nothing.
  std::unordered_set<const TGlyphContainer*> taken;
  const auto allTaken = [&](const TGlyphClass& aClass) {
    return std::all_of(aClass.fGlyphs.begin(), aClass.fGlyphs.end(),
                       [&](const TGlyphContainer* g) { return taken.count(g) > 0; });
  };
  for (TGPOSPairLookupSub* sub : subtables) {
    bool classPairs = false;
    for (int p = 0; p < sub->Items().Count() && !classPairs; ++p) {
      const TGPOSPair& pair = *sub->Items()[p];
      classPairs = pair.fClassFirst && pair.fClassSecond && !pair.IsGlyphPair();
    }
    const bool takesFirstGlyphs = classPairs && !sub->fPairPosFormat1;
    for (int p = 0; p < sub->Items().Count(); ++p) {
      const TGPOSPair& pair = *sub->Items()[p];
      if (!pair.fClassFirst || !pair.fClassSecond || pair.fClassFirst->GetEmpty() || pair.fClassSecond->GetEmpty() ||
          allTaken(*pair.fClassFirst))
        continue;
      const auto* value = pair.fLayersFirst->DefaultMaster();
      if (!value) continue;
      const std::string left = first.KeyOf(*pair.fClassFirst);
      const std::string right = second.KeyOf(*pair.fClassSecond);
      std::unordered_set<std::string>& done = seen[left];
      if (!done.insert(right).second) continue;
      auto [row, added] = rowOf.emplace(left, rows.size());
      if (added) rows.emplace_back(left, std::vector<std::pair<std::string, int16_t>>{});
      auto& pairs = rows[row->second].second;
      pairs.emplace_back(right, value->fValue.fXAdvance);
      // A second glyph the group leaves out (an earlier group holds it) is
      // kerned by this pair unless an earlier pair of this first side
      // already kerns it: a pair of the glyph itself, which a UFO applies
      // before its group's.
      if (const auto* leftOut = second.LeftOut(right))
        for (const TGlyphContainer* g : *leftOut)
          if (!done.count(second.GroupOf(g)) && done.insert(g->Name()).second)
            pairs.emplace_back(g->Name(), value->fValue.fXAdvance);
    }
    if (takesFirstGlyphs)
      for (int p = 0; p < sub->Items().Count(); ++p) {
        const TGPOSPair& pair = *sub->Items()[p];
        if (pair.fClassFirst && pair.fClassSecond) taken.insert(pair.fClassFirst->fGlyphs.begin(), pair.fClassFirst->fGlyphs.end());
      }
  }
  TStringList groups{"<dict>"};
  first.AddGroups(groups);
  second.AddGroups(groups);
  groups.emplace_back("</dict>");
  SavePlist("groups.plist", groups);
  TStringList body{"<dict>"};
  for (const auto& [left, pairs] : rows) {
    body.push_back("  <key>" + EscapeUFOText(left) + "</key>");
    body.emplace_back("  <dict>");
    for (const auto& [right, value] : pairs) {
      body.push_back("    <key>" + EscapeUFOText(right) + "</key>");
      body.push_back("    <integer>" + FormatUFOInteger(value) + "</integer>");
    }
    body.emplace_back("  </dict>");
  }
  body.emplace_back("</dict>");
  SavePlist("kerning.plist", body);
}

}  // namespace vf
