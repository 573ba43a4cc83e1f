/*
 * Writes a feature set as OTLFD text, line by line, through the line and indent calls inherited
 * from the base class. WriteFeatureSet first settles a distinct name for every feature, then
 * writes scripts, classes, features, parameter blocks and lookups in that order. The Begin, End
 * and Write overrides supply the parts of a lookup, and small helpers turn names, glyphs, classes
 * and anchors into tokens for them. Two fields hold state between calls: the feature name map,
 * which must be filled before scripts and features are written, and the subtable flag, which
 * BeginSubTable sets for the matching EndSubTable.
 */
#include "featurecode/writers/otlfddecompiler.h"

#include <algorithm>
#include <set>

#include "featurecode/otlfdtokens.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphnameranges.h"
#include "fontdata/gposvalues.h"
#include "fontdata/opentypetags.h"
#include "foundation/textconv.h"
#include "layout/featureparams.h"
#include "layout/featuresetlookup.h"
#include "layout/featuresetlookupsub.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

std::string OtlfdInt(int aValue) { return std::to_string(aValue); }

// Doubles each inner quote, so a"b becomes "a""b".
std::string OtlfdQuote(const std::string& aText) {
  std::string text = "\"";
  for (char c : aText) {
    text += c;
    if (c == '"') text += '"';
  }
  return text + "\"";
}

// The value with the fields aFormats asks for, of the default master.
std::string OtlfdValueText(const TGPOSValueLayers& aValues, TValueFormats aFormats, const TFontMaster* aDefault) {
  // Without a default master, or without a layer for it, the first layer stands in; with no layers
  // at all the default-constructed value is written.
  const TGPOSValueLayerMasterPrimary* layer = aDefault ? aValues.FindByLayer(aDefault) : nullptr;
  if (!layer && aValues.Count() > 0) layer = &aValues[0];
  TOTGPOSValue v;
  if (layer) v = layer->fValue;
  // The number of fields follows from the formats. Either placement asks for all four fields,
  // including those not in aFormats: an X placement of 5 with an X advance of -20 and zeros
  // elsewhere gives <5 0 -20 0>.
  if (aFormats.Contains(TValueFormat::vfXPlacement) || aFormats.Contains(TValueFormat::vfYPlacement))
    return "<" + OtlfdInt(v.fXPlacement) + " " + OtlfdInt(v.fYPlacement) + " " + OtlfdInt(v.fXAdvance) + " " + OtlfdInt(v.fYAdvance) + ">";
  // Reached only when no placement is asked for, so two fields are enough.
  if (aFormats.Contains(TValueFormat::vfYAdvance)) return "<" + OtlfdInt(v.fXAdvance) + " " + OtlfdInt(v.fYAdvance) + ">";
  // Empty formats end here too, so the text always holds at least one number.
  return "<" + OtlfdInt(v.fXAdvance) + ">";
}

}  // namespace

TOTLFDDecompiler::TOTLFDDecompiler(TOpenTypeFeatureSet* aFeatureSet, const std::string& aFontName,
                                   const std::string& aCopyright)
    : TAbstractOpenTypeDecompiler(aFeatureSet, aFontName, aCopyright) {
  SetIndentChar(' ');
  SetIndentSize(2);
}

// May be null; the callers test for it before they use the font.
TFontContainer* TOTLFDDecompiler::Font() const { return fFeatureSet ? fFeatureSet->fFontContainer : nullptr; }

std::string TOTLFDDecompiler::EscapeName(const std::string& aName) {
  // Keywords are quoted even when they are well-formed names, because bare they would be read as
  // the keyword.
  if (IsValidOTLFDName(aName, false) && !IsOTLFDKeyword(aName)) return aName;
  return OtlfdQuote(aName);
}

std::string TOTLFDDecompiler::GlyphName(const TGlyphContainer* aGlyph) const {
  // A null glyph is written as the quoted word "<delete>", the same text that ClassReference gives
  // for a null class.
  return aGlyph ? EscapeName(aGlyph->GetGlyphName()) : OtlfdQuote("<delete>");
}

std::string TOTLFDDecompiler::ClassReference(const TGlyphClass* aClass) const {
  if (!aClass) return OtlfdQuote("<delete>");
  // A glyph named like a keyword is quoted here too: unquoted it would read
  // as the keyword.
  if (aClass->IsSingleClass() && aClass->Count() > 0) return GlyphName(aClass->Glyph(0));
  const std::string& name = aClass->fName;
  // The quotes go behind the "@", not around it. A single class without glyphs also ends up here
  // and is written by its name.
  return "@" + (IsValidOTLFDIdentifier(name) ? name : OtlfdQuote(name));
}

std::string TOTLFDDecompiler::Sequence(const TGlyphClassReferenceList& aList) const {
  std::string text;
  // A null entry is not dropped: it keeps its place in the sequence as "<delete>".
  for (const TGlyphClass* c : aList) text += (text.empty() ? "" : " ") + ClassReference(c);
  return text;
}

// Every missing link on the way to the anchor (set, font, default master, layer, or the anchor
// itself) gives "NULL". Unlike OtlfdValueText, this does not fall back to the first layer.
// aComponent counts from 0.
std::string TOTLFDDecompiler::AnchorText(const TVarAnchorSet* aSet, int aComponent) const {
  if (!aSet) return "NULL";
  const TFontContainer* font = Font();
  const TVarAnchorLayers& layers = aSet->Layers();
  const TVarAnchorLayerPrimary* layer =
      font && font->FontMasters().DefaultMaster() ? layers.FindByMaster(font->FontMasters().DefaultMaster()) : nullptr;
  if (!layer) return "NULL";
  const TOTGPOSAnchor* anchor = layer->Anchors().FindAnchor(aComponent);
  if (!anchor || !anchor->Exists()) return "NULL";
  return OtlfdInt(anchor->fXCoord) + " " + OtlfdInt(anchor->fYCoord);
}

// --- the document

std::string TOTLFDDecompiler::FeatureName(const TOpenTypeFeature* aFeature) const {
  // The map holds only the features that had to be renamed; all others go by the name in the
  // model.
  const auto found = fFeatureNames.find(aFeature);
  return found == fFeatureNames.end() ? aFeature->fName : found->second;
}

void TOTLFDDecompiler::WriteFeatureSet() {
  // The keys are feature pointers and the names hold for one run only, so entries of an earlier
  // run must go.
  fFeatureNames.clear();
  std::set<std::string> used;
  // All names in the model are collected up front, so that an invented name cannot clash with that
  // of a feature further down the list.
  for (const auto& feature : fFeatureSet->fFeatures.Items()) used.insert(feature->fName);
  std::set<std::string> taken;
  for (const auto& feature : fFeatureSet->fFeatures.Items()) {
    // The first feature with a given name keeps it and needs no map entry; insert reports false
    // for each later one, which then goes on to be renamed.
    if (!feature->fName.empty() && taken.insert(feature->fName).second) continue;
    // A nameless feature with the tag "liga" starts from "Feature_liga". Trimming removes the
    // spaces that pad a short tag.
    const std::string base = feature->fName.empty() ? "Feature_" + TrimRight(TTag::FromMemoryOrder(feature->fTag).ToString())
                                                   : feature->fName;
    std::string name = base;
    // With features "Liga", "Liga" and "Liga_2", the second "Liga" finds both "Liga" and "Liga_2"
    // in use and becomes "Liga_3". A nameless feature keeps its base unchanged if that is free.
    for (int n = 2; used.count(name) || taken.count(name); ++n) name = base + "_" + OtlfdInt(n);
    // Recorded so that the next duplicate moves on to a further number.
    taken.insert(name);
    fFeatureNames[feature.get()] = name;
  }
  // Scripts and features both look names up through FeatureName, so the map has to be complete by
  // now.
  WriteScripts();
  WriteClasses();
  WriteFeatures();
  WriteFeatureParameters();
  for (int i = 0; i < fFeatureSet->fLookups.Count(); ++i) WriteLookup(*fFeatureSet->fLookups[i]);
}

void TOTLFDDecompiler::WriteScripts() {
  // Shared by the default language and the named ones; null entries in the feature list are
  // skipped.
  auto features = [&](const TOpenTypeFeatureLanguage& aLanguage) {
    for (TOpenTypeFeature* feature : aLanguage.fFeatures)
      if (feature) WriteLine("feature " + EscapeName(FeatureName(feature)) + ";");
  };
  for (const auto& script : fFeatureSet->fScripts.Items()) {
    // The script tag goes through EscapeName with its padding, whereas the language tag below is
    // trimmed and written bare.
    WriteLine("script " + EscapeName(TTag::FromMemoryOrder(script->fTag).ToString()) + " {");
    Indent();
    // The features of the default language stand directly in the script block, ahead of the
    // language blocks and without a block of their own.
    if (script->fDefaultLanguage) features(*script->fDefaultLanguage);
    for (const auto& language : script->fLanguages.Items()) {
      WriteLine("language " + TrimRight(TTag::FromMemoryOrder(language->fTag).ToString()) + " {");
      Indent();
      features(*language);
      Unindent();
      WriteLine("}");
    }
    Unindent();
    WriteLine("}");
    RequestEmptyLine();
  }
}

void TOTLFDDecompiler::WriteClasses() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int c = 0; c < classes.Count(); ++c) {
    const TGlyphClass& glyphClass = *classes[c];
    // ClassReference writes a single-glyph class as the glyph itself, so it needs no declaration.
    if (glyphClass.IsSingleClass()) continue;
    std::string text;
    const std::vector<TGlyphContainer*>& glyphs = glyphClass.fGlyphs;
    for (int i = 0; i < static_cast<int>(glyphs.size()); ++i) {
      if (!text.empty()) text.push_back(' ');
      TGlyphNameRun run;
      FindGlyphRangeRun(glyphs, i, run);
      // A range is used only when it covers at least three glyphs: a run from index 4 to 6 becomes
      // "first-last", while a run from 4 to 5 is written as separate names.
      if (run.vLoopType != TLoopType::ltNone && run.vLast >= i + 2) {
        text += GlyphName(glyphs[static_cast<size_t>(i)]) + "-" + GlyphName(glyphs[static_cast<size_t>(run.vLast)]);
        // The loop's own increment then steps past the last glyph of the range.
        i = run.vLast;
      } else {
        text += GlyphName(glyphs[static_cast<size_t>(i)]);
      }
    }
    WriteLine("class @" + EscapeName(glyphClass.fName) + " [" + text + "];");
  }
  // One empty line follows the whole group of classes, not each class.
  RequestEmptyLine();
}

void TOTLFDDecompiler::WriteFeatures() {
  TFeatureParams& params = fFeatureSet->fFeatureParams;
  for (const auto& feature : fFeatureSet->fFeatures.Items()) {
    const std::string tag = TTag::FromMemoryOrder(feature->fTag).ToString();
    WriteLine("feature " + EscapeName(FeatureName(feature.get())) + " " + TrimRight(tag) + " {");
    Indent();
    // The cast to unsigned char is needed because std::isdigit is undefined for negative char
    // values.
    const bool numbered = tag.size() == 4 && std::isdigit(static_cast<unsigned char>(tag[2])) &&
                          std::isdigit(static_cast<unsigned char>(tag[3]));
    // "ss07" gives 7. A tag that does not end in two digits gives -1, which fails both range tests
    // below.
    const int number = numbered ? (tag[2] - '0') * 10 + (tag[3] - '0') : -1;
    // A params line is written only when there are parameters to point to. The tag keeps its
    // leading zero, which matches the padded block names in WriteFeatureParameters. Character
    // variants are indexed from 0, so cv01 reads item 0.
    if (tag.compare(0, 2, "ss") == 0 && number >= 1 && number <= 20 &&
        params.fOTLFFeatureParamStylisticSets.IncludesStylisticSet(number))
      WriteLine("params FeatureParams_" + tag + ";");
    else if (tag.compare(0, 2, "cv") == 0 && number >= 1 && number <= 99 &&
             !params.fOTLFFeatureParamCharacterVariants.Items(number - 1).IsEmpty())
      WriteLine("params FeatureParams_" + tag + ";");
    else if (tag == "size" && params.fOTLFFeatureParamOpticalSize.IncludesContent())
      WriteLine("params FeatureParams_size;");
    // Only names are written here, in the order of the feature's list; the lookup bodies follow at
    // the end of the document.
    for (TAbstractFeatureSetLookup* lookup : feature->fLookups)
      if (lookup) WriteLine("lookup " + EscapeName(lookup->Name()) + ";");
    Unindent();
    WriteLine("}");
    RequestEmptyLine();
  }
}

// The text goes through EscapeName, so it is quoted only where it is no plain name. The language
// comment comes after the line it belongs to.
void TOTLFDDecompiler::WriteNameLine(int32_t aLanguageID, const std::string& aText) {
  WriteLine("name " + OtlfdInt(aLanguageID) + " " + EscapeName(aText) + ";");
  WriteLanguageComment(aLanguageID);
}

void TOTLFDDecompiler::WriteFeatureParameters() {
  TFeatureParams& params = fFeatureSet->fFeatureParams;
  TFeatureParamOpticalSize& size = params.fOTLFFeatureParamOpticalSize;
  // The same test decides on the params line in WriteFeatures, so a "size" feature refers to this
  // block exactly when it is written.
  if (size.IncludesContent()) {
    WriteLine("params FeatureParams_size sizeparams {");
    Indent();
    WriteLine("designsize " + OtlfdInt(size.fDesignSize) + ";");
    WriteLine("subfamily " + OtlfdInt(size.fSubfamilyValue) + ";");
    WriteLine("range " + OtlfdInt(size.fRangeStartAfter) + " " + OtlfdInt(size.fRangeEndAt) + ";");
    for (int i = 0; i < size.fNames.Count(); ++i) WriteNameLine(size.fNames.Get(i).LanguageID, size.fNames.Get(i).NameString);
    Unindent();
    WriteLine("}");
    RequestEmptyLine();
  }
  TFeatureParamStylisticSets& sets = params.fOTLFFeatureParamStylisticSets;
  for (int n = 1; n <= TFeatureParamStylisticSets::cSetCount; ++n) {
    std::vector<const TNameInfo*> names;
    sets.GetNamesByStylisticSet(n, names);
    // Sets without names get no block.
    if (names.empty()) continue;
    // Padded to two digits, so set 7 gives "FeatureParams_ss07", the same text as the tag-based
    // reference.
    WriteLine("params FeatureParams_ss" + std::string(n < 10 ? "0" : "") + OtlfdInt(n) + " ssetparams {");
    Indent();
    for (const TNameInfo* name : names) WriteNameLine(name->LanguageID, name->NameString);
    Unindent();
    WriteLine("}");
    RequestEmptyLine();
  }
  TFeatureParamCharacterVariants& variants = params.fOTLFFeatureParamCharacterVariants;
  for (int n = 1; n <= TFeatureParamCharacterVariants::cVariantCount; ++n) {
    TCharacterVariant& variant = variants.Items(n - 1);
    // This test matches the one for "cv" tags in WriteFeatures; keep the two in step, or a feature
    // could refer to a block that is not there.
    if (variant.IsEmpty()) continue;
    WriteLine("params FeatureParams_cv" + std::string(n < 10 ? "0" : "") + OtlfdInt(n) + " cvarparams {");
    if (variant.fNames.Count() > 0) {
      // The grouping below needs entries with equal name IDs side by side. The sort works on the
      // model's own list, so its order changes there too.
      variant.fNames.SortByNameId();
      Indent();
      int previous = -1;
      // There is no increment here: the inner loop moves i past all entries of one ID, and always
      // past at least one, since id was read from entry i.
      for (int i = 0; i < variant.fNames.Count();) {
        const int id = variant.fNames.Get(i).NameID;
        const char* opening = id == cCVNameLabel       ? "label {"
                              : id == cCVNameTooltip   ? "tooltip {"
                              : id == cCVNameSampleText ? "sampletext {"
                                                        : "variant {";
        // Missing parameter IDs get empty variant blocks, so that the position of a variant block
        // still follows its ID. If the IDs are the first parameter and the one three above it, two
        // empty blocks are written between them. When no parameter came before, the gap is filled
        // from the first parameter ID on.
        if (id > cCVNameFirstParameter && id != previous + 1)
          for (int m = cCVNameFirstParameter; m < id; ++m)
            if (m > previous) WriteLine("variant {} # " + OtlfdInt(m - 99));
        WriteLine(opening);
        Indent();
        // Names that share an ID, such as one label in several languages, are gathered in one
        // block.
        for (; i < variant.fNames.Count() && variant.fNames.Get(i).NameID == id; ++i)
          WriteNameLine(variant.fNames.Get(i).LanguageID, variant.fNames.Get(i).NameString);
        Unindent();
        WriteLine("}");
        previous = id;
      }
      Unindent();
    }
    // The characters are written as decimal numbers, so A and B give "characters [65 66];".
    if (variant.fCharacters.Count() > 0) {
      Indent();
      std::string line = "characters [";
      for (int c = 0; c < variant.fCharacters.Count(); ++c)
        line += (c ? " " : "") + OtlfdInt(static_cast<int>(variant.fCharacters[c]));
      WriteLine(line + "];");
      Unindent();
    }
    WriteLine("}");
    RequestEmptyLine();
  }
}

// --- lookups

void TOTLFDDecompiler::BeginLookup(TAbstractFeatureSetLookup& aLookup) {
  WriteLine("lookup " + EscapeName(aLookup.Name()) + " {");
  Indent();
  const uint16_t flags = aLookup.Flags();
  const TGlyphClass* filter = aLookup.FilterClass();
  // With no flag in the low five bits and no filter class, the flags line is left out. The indent
  // has already been made at this point, so EndLookup can undo it in either case.
  if ((flags & 0x1F) == 0 && !filter) return;
  // The order is that of the flag bits: the index of a name is its bit number.
  static const char* const kNames[4] = {"RightToLeft", "IgnoreBaseGlyphs", "IgnoreLigatures", "IgnoreMarks"};
  std::string line = "lookupflags";
  // Flags of 0x0A have bits 1 and 3 set and give "lookupflags IgnoreBaseGlyphs IgnoreMarks".
  for (int bit = 0; bit < 4; ++bit)
    if (flags & (1u << bit)) line += std::string(" ") + kNames[bit];
  // Whether the filter is written depends on the class being there, not on a flag bit.
  if (filter) line += " UseMarkFilteringSet " + ClassReference(filter);
  WriteLine(line + ";");
  RequestEmptyLine();
}

void TOTLFDDecompiler::EndLookup(TAbstractFeatureSetLookup&) {
  // Undoes the indent of BeginLookup, so the two calls must come in pairs.
  Unindent();
  WriteLine("}");
  RequestEmptyLine();
}

void TOTLFDDecompiler::BeginSubTable(TAbstractFeatureSetLookup& aLookup, TAbstractFeatureSetLookupSub& aSubTable,
                                     int aIndex) {
  // The subtable block is written if the option asks for it, if there are several subtables, or if
  // the only one has a name other than "Subtable 1", which would otherwise be lost. The flag is
  // set anew for each subtable and read by EndSubTable, so begin and end calls must alternate.
  fSubSyntaxAdded = fOptions.Contains(TDecompilerOption::doIncludeSubtableSyntax) || aLookup.SubTables().Count() > 1 ||
                    (aIndex == 0 && aSubTable.fName != "Subtable 1");
  if (!fSubSyntaxAdded) return;
  WriteLine("subtable " + EscapeName(aSubTable.fName) + " {");
  Indent();
}

void TOTLFDDecompiler::EndSubTable(TAbstractFeatureSetLookup&, TAbstractFeatureSetLookupSub&, int) {
  // Follows the decision made in BeginSubTable; otherwise an indent that was never made would be
  // taken back.
  if (!fSubSyntaxAdded) return;
  Unindent();
  WriteLine("}");
}

void TOTLFDDecompiler::WriteSinglePos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSSingleLookupSub*>(&aSubTable);
  // A subtable of another type writes nothing; the other subtable writers work the same way.
  if (!sub) return;
  const TFontMaster* main = Font() ? Font()->FontMasters().DefaultMaster() : nullptr;
  // Read once for the whole subtable, so all its lines have the same number of value fields.
  const TValueFormats formats = sub->GetValueFormats();
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGPOSSingle& item = *sub->Items()[i];
    WriteLine("pos " + ClassReference(item.fGlyphClass) + " " + OtlfdValueText(*item.fLayers, formats, main) + ";");
  }
}

void TOTLFDDecompiler::WritePairPos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSPairLookupSub*>(&aSubTable);
  if (!sub) return;
  const TFontMaster* main = Font() ? Font()->FontMasters().DefaultMaster() : nullptr;
  if (sub->fPairPosFormat1) WriteLine("option PairPosFormat1;");
  // Each side has its own formats, so the two values may differ in length. The second is written
  // even when its formats are empty: an advance of -40 on the left and zero on the right gives
  // "<-40> <0>".
  const TValueFormats first = sub->GetValueFormatsLeft(), second = sub->GetValueFormatsRight();
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGPOSPair& pair = *sub->Items()[i];
    WriteLine("pos " + ClassReference(pair.fClassFirst) + " " + ClassReference(pair.fClassSecond) + " " +
              OtlfdValueText(*pair.fLayersFirst, first, main) + " " + OtlfdValueText(*pair.fLayersSecond, second, main) + ";");
  }
}

void TOTLFDDecompiler::WriteCursivePos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSXXXLookupSub*>(&aSubTable);
  TFontContainer* font = Font();
  if (!sub || !font) return;
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  // For cursive lookups the mark classes hold the glyphs with an entry anchor and the base classes
  // those with an exit anchor. A glyph without an anchor is still listed, with NULL.
  for (TGlyphClass* entry : *sub->fMarks)
    if (entry)
      for (TGlyphContainer* glyph : entry->fGlyphs)
        WriteLine("cursive " + GlyphName(glyph) + " entry " + AnchorText(anchors.FindAnchorSetEntry(glyph), 0) + ";");
  for (TGlyphClass* exit : *sub->fBases)
    if (exit)
      for (TGlyphContainer* glyph : exit->fGlyphs)
        WriteLine("cursive " + GlyphName(glyph) + " exit " + AnchorText(anchors.FindAnchorSetExit(glyph), 0) + ";");
}

void TOTLFDDecompiler::WriteMarkPos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSMarkToXXXLookupSub*>(&aSubTable);
  TFontContainer* font = Font();
  if (!sub || !font) return;
  // A subtable without a parent is written in the mark-to-base form.
  const TLookupKind kind = sub->fParent ? sub->fParent->GetLookupKind() : TLookupKind::lkMarkToBase;
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  TMarkBaseSetAnchorPairList& pairs = *sub->fPairs;
  for (TGlyphClass* markClass : *sub->fMarks) {
    if (!markClass) continue;
    TAnchorClass* anchorClass = nullptr;
    // The first pair that names this mark class decides its anchor class. A mark class found in no
    // pair is left out, together with its bases.
    for (int p = 0; p < pairs.Count() && !anchorClass; ++p)
      if (pairs[p]->fMarkClass == markClass) anchorClass = pairs[p]->fAnchorClass;
    if (!anchorClass) continue;
    // Opens a group: the mark and pos lines that follow belong to this anchor until the next
    // anchor line.
    WriteLine("anchor " + EscapeName(anchorClass->fName) + ";");
    for (TGlyphContainer* mark : markClass->fGlyphs)
      WriteLine("mark " + GlyphName(mark) + " " + AnchorText(anchors.FindAnchorSetMark(mark, anchorClass), 0) + ";");
    // Starts empty for each mark class. A glyph found in several base classes is thus written once
    // per group, at its first place, but appears again in the group of another mark class.
    std::vector<const TGlyphContainer*> done;
    for (TGlyphClass* baseClass : *sub->fBases) {
      if (!baseClass) continue;
      for (TGlyphContainer* glyph : baseClass->fGlyphs) {
        if (std::find(done.begin(), done.end(), glyph) != done.end()) continue;
        done.push_back(glyph);
        TVarAnchorSet* set = anchors.FindAnchorSetBase(glyph, anchorClass);
        if (kind == TLookupKind::lkMarkToMark) {
          WriteLine("pos mark " + GlyphName(glyph) + " mark " + AnchorText(set, 0) + ";");
        } else if (kind == TLookupKind::lkMarkToLigature) {
          const int components = set ? set->Layers().MaxComponents() : 0;
          // A ligature without components still gets one line, so that it is not dropped from the
          // bases.
          if (components <= 0) WriteLine("pos " + GlyphName(glyph) + " index 1 mark NULL;");
          // Components count from 0 in the anchor set but from 1 in the text: three of them give
          // index 1, 2 and 3, with NULL where one has no anchor.
          for (int j = 0; j < components; ++j)
            WriteLine("pos " + GlyphName(glyph) + " index " + OtlfdInt(j + 1) + " mark " + AnchorText(set, j) + ";");
        } else {
          WriteLine("pos " + GlyphName(glyph) + " mark " + AnchorText(set, 0) + ";");
        }
      }
    }
  }
}

void TOTLFDDecompiler::WriteContext(TAbstractFeatureSetLookupSub& aSubTable) {
  auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(&aSubTable);
  if (!sub) return;
  // Exclusion lists apply to the subtable as a whole, so they come before the rules; empty lists
  // are skipped.
  const std::pair<const char*, const TGlyphClassReferenceList*> exclusions[3] = {
      {"backtrack", &sub->fBackTrackExcl}, {"input", &sub->fInputExcl}, {"lookahead", &sub->fLookAheadExcl}};
  for (const auto& [word, list] : exclusions)
    if (list->Count() > 0) WriteLine(std::string("include ") + word + " " + Sequence(*list) + ";");
  for (int r = 0; r < sub->fRules.Count(); ++r) {
    const TContextRule& rule = *sub->fRules[r];
    // A rule that calls no lookups says where nothing is to be done, and is written as "ignore
    // context".
    std::string line = rule.fSubstTables.Count() == 0 ? "ignore context" : "context";
    if (rule.fBackTrack.Count() > 0) {
      std::string back;
      // Runs backwards, so a list stored as A B C is written as (C B A). For a list in OpenType
      // order, nearest to the input first, this gives reading order. The lookahead needs no such
      // turn and is written as stored.
      for (int i = rule.fBackTrack.Count() - 1; i >= 0; --i)
        back += (back.empty() ? "" : " ") + ClassReference(rule.fBackTrack[i]);
      line += " (" + back + ")";
    }
    for (const TGlyphClass* input : rule.fInput) line += " " + ClassReference(input);
    if (rule.fLookAhead.Count() > 0) line += " (" + Sequence(rule.fLookAhead) + ")";
    WriteLine(line + ";");
    for (int s = 0; s < rule.fSubstTables.Count(); ++s) {
      const TContextSubstTable& record = *rule.fSubstTables[s];
      // A record without a lookup has no name to refer to and is skipped.
      if (!record.fTable) continue;
      WriteLine("sub " + OtlfdInt(record.fSequence) + " " + EscapeName(record.fTable->Name()) + ";");
    }
  }
}

void TOTLFDDecompiler::WriteContextPos(TAbstractFeatureSetLookupSub& aSubTable, int) { WriteContext(aSubTable); }

void TOTLFDDecompiler::WriteContextSubst(TAbstractFeatureSetLookupSub& aSubTable, int) { WriteContext(aSubTable); }

// One form serves every simple substitution, whatever the number of glyphs on each side: "sub f i
// -> fi;" for a ligature, for example. Items without input are skipped.
void TOTLFDDecompiler::WriteSimpleSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGSUBSimpleItem& item = *sub->Items()[i];
    if (item.Input().Count() == 0) continue;
    std::string line = "sub";
    for (const TGlyphClass* input : item.Input()) line += " " + ClassReference(input);
    line += " ->";
    // An empty output means that the input is removed, which is written out as the quoted
    // "<delete>" so that the right side is not left blank.
    if (item.Output().Count() == 0) line += " " + OtlfdQuote("<delete>");
    for (const TGlyphClass* output : item.Output()) line += " " + ClassReference(output);
    WriteLine(line + ";");
  }
}

void TOTLFDDecompiler::WriteAlternateSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGSUBSimpleItem& item = *sub->Items()[i];
    // An empty output skips the item here, whereas WriteSimpleSubst writes it as a deletion.
    if (item.Input().Count() == 0 || item.Output().Count() == 0) continue;
    // Only the first input counts, and the alternates keep their order, as in "sub a -> [b c];".
    WriteLine("sub " + ClassReference(item.Input()[0]) + " -> [" + Sequence(item.Output()) + "];");
  }
}

void TOTLFDDecompiler::WriteReverseSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGSUBRevChainingContextLookupSub*>(&aSubTable);
  if (!sub) return;
  // The subtable holds a single rule, so there is no loop over rules as in WriteContext, and no
  // input sequence is written.
  const TContextRule& rule = sub->Rule();
  std::string line = "reverse context";
  if (rule.fBackTrack.Count() > 0) {
    std::string back;
    // Backwards for the same reason as in WriteContext.
    for (int i = rule.fBackTrack.Count() - 1; i >= 0; --i)
      back += (back.empty() ? "" : " ") + ClassReference(rule.fBackTrack[i]);
    line += " (" + back + ")";
  }
  if (rule.fLookAhead.Count() > 0) line += " (" + Sequence(rule.fLookAhead) + ")";
  WriteLine(line + ";");
  // No sequence number is written, unlike in WriteContext: a reverse chaining substitution
  // replaces one glyph at a time, so there is only one position.
  for (int s = 0; s < rule.fSubstTables.Count(); ++s)
    if (rule.fSubstTables[s]->fTable) WriteLine("sub " + EscapeName(rule.fSubstTables[s]->fTable->Name()) + ";");
}

}  // namespace vf
