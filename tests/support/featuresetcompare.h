// A feature set beside what a feature-code text of it reads back as: both
// brought to one form in what the language cannot carry, then compared
// section by section as EqualContent compares them.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "font/fontlinks.h"
#include "fontdata/tag.h"
#include "outline/glyphanchors.h"
#include "font/glyphcontainer.h"
#include "foundation/serialization.h"
#include "layout/featureparams.h"
#include "layout/featuresetanchors.h"
#include "layout/featuresetlookup.h"
#include "layout/featuresetlookupsub.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"

namespace vf::test {

// The sections of EqualContent in which the two sets differ, by name
// ("classes lookups"); empty when they are equal.
inline std::string DifferingSections(TOpenTypeFeatureSet& aOne, TOpenTypeFeatureSet& aOther) {
  aOne.RebuildIds();
  aOther.RebuildIds();
  using TWriter = std::function<void(TOpenTypeFeatureSet&, TStream&)>;
  const std::pair<const char*, TWriter> sections[] = {
      {"anchor-classes", [](TOpenTypeFeatureSet& s, TStream& t) { s.fAnchorClasses.SaveToStreamVX14(t); }},
      {"anchors", [](TOpenTypeFeatureSet& s, TStream& t) { if (s.fAnchors) s.fAnchors->SaveToProjectStream(t); }},
      {"classes", [](TOpenTypeFeatureSet& s, TStream& t) { s.fGlyphClasses.SaveToProjectStream(t); }},
      {"features", [](TOpenTypeFeatureSet& s, TStream& t) { s.fFeatures.SaveToProjectStream(t); }},
      {"scripts", [](TOpenTypeFeatureSet& s, TStream& t) { s.fScripts.SaveToProjectStream(t); }},
      {"params", [](TOpenTypeFeatureSet& s, TStream& t) { s.fFeatureParams.SaveToProjectStream(t); }},
      {"variations", [](TOpenTypeFeatureSet& s, TStream& t) { s.fVariations.SaveToProjectStream(t); }},
      {"lookups", [](TOpenTypeFeatureSet& s, TStream& t) { s.fLookups.SaveToProjectStream(t); }},
  };
  std::string differing;
  for (const auto& [name, write] : sections) {
    TMemoryStream one, other;
    write(aOne, one);
    write(aOther, other);
    if (!SameMemoryStreams(one, other)) differing += (differing.empty() ? "" : " ") + std::string(name);
  }
  return differing;
}

// The anchors of the set's glyphs by glyph, each glyph's by anchor class,
// base before mark: the order in which a reader meets them is not theirs.
inline void SortAnchors(TOpenTypeFeatureSet& aSet) {
  aSet.RebuildIds();
  if (auto* anchors = dynamic_cast<TFontAnchors*>(aSet.fAnchors.get())) anchors->Anchors().SortEx();
}

// The items of every subtable in the order the compilers leave them in
// (pairs and single values by glyph, substitutions by their input), which
// is not the order a font's tables give them.
inline void SortItems(TOpenTypeFeatureSet& aSet) {
  for (int l = 0; l < aSet.fLookups.Count(); ++l)
    for (int s = 0; s < aSet.fLookups[l]->SubTables().Count(); ++s) aSet.fLookups[l]->SubTables()[s]->SortItems();
}

// The glyph classes other than single-glyph ones as a text declares them:
// a text has no word for where a class came from.
inline void DeclaredClasses(TOpenTypeFeatureSet& aSet) {
  for (int i = 0; i < aSet.fGlyphClasses.Count(); ++i) {
    TGlyphClass& glyphClass = *aSet.fGlyphClasses[i];
    if (glyphClass.IsSingleClass() || glyphClass.fSource == TGlyphClassSource::gcsFont) continue;
    glyphClass.fSource = TGlyphClassSource::gcsFont;
    glyphClass.Changed();
  }
}

// The glyphs of cursive attachment as single-glyph classes: a text names
// them one by one, and a reader may gather a run of them into a class. A
// class so broken that nothing uses any more goes.
inline void CursiveGlyphsAlone(TOpenTypeFeatureSet& aSet) {
  std::vector<TGlyphClass*> broken;
  for (int l = 0; l < aSet.fLookups.Count(); ++l)
    for (int s = 0; s < aSet.fLookups[l]->SubTables().Count(); ++s)
      if (auto* sub = dynamic_cast<TGPOSCursiveLookupSub*>(aSet.fLookups[l]->SubTables()[s]))
        for (TGlyphClassReferenceList* list : {sub->fBases.get(), sub->fMarks.get()}) {
          std::vector<TGlyphClass*> named;
          for (TGlyphClass* glyphClass : *list)
            if (glyphClass && !glyphClass->IsSingleClass()) named.push_back(glyphClass);
          for (TGlyphClass* glyphClass : named) {
            sub->BreakClass(glyphClass);
            broken.push_back(glyphClass);
          }
        }
  if (broken.empty()) return;
  aSet.fGlyphClasses.ClearReferences();
  aSet.fLookups.ReferenceClasses(true);
  for (int i = aSet.fGlyphClasses.Count() - 1; i >= 0; --i)
    if (aSet.fGlyphClasses[i]->fRefCount == 0 &&
        std::find(broken.begin(), broken.end(), aSet.fGlyphClasses[i]) != broken.end())
      aSet.fGlyphClasses.Delete(i);
}

// The lookup flags a text states: the four flags and whether marks are
// filtered; the mark attachment type of the upper byte has no statement of
// its own (a lookup's attachment class is its filter class).
inline void StatedFlags(TOpenTypeFeatureSet& aSet) {
  for (int l = 0; l < aSet.fLookups.Count(); ++l)
    aSet.fLookups[l]->SetFlags(static_cast<uint16_t>(aSet.fLookups[l]->Flags() & 0x1F));
}

// A feature tag's leading blanks at its end: a text writes the tag
// trimmed, which reads back padded at its end.
inline void TagsTrimmed(TOpenTypeFeatureSet& aSet) {
  for (int i = 0; i < aSet.fFeatures.Count(); ++i) {
    TOpenTypeFeature& feature = *aSet.fFeatures[i];
    std::string tag = TTag::FromMemoryOrder(feature.fTag).ToString();
    const size_t first = tag.find_first_not_of(' ');
    if (first != 0 && first != std::string::npos) {
      tag = tag.substr(first) + std::string(first, ' ');
      feature.fTag = TTag(tag).ToMemoryOrder();
    }
  }
}

// The named glyph classes in their order, then the single-glyph classes
// that something uses, by glyph: a text declares the named classes, and a
// reader makes a glyph's class where a rule names it first.
inline void ClassesInTextOrder(TOpenTypeFeatureSet& aSet) {
  aSet.fGlyphClasses.CleanClasses(TGlyphClassCleanFlags{TGlyphClassCleanFlag::gcfSingleOnly});
  aSet.fGlyphClasses.Sort([](const TGlyphClass* a, const TGlyphClass* b) {
    if (a->IsSingleClass() != b->IsSingleClass()) return !a->IsSingleClass();
    return a->IsSingleClass() && a->PrimaryGlyphIndex() < b->PrimaryGlyphIndex();
  });
}

// What an OTLFD text cannot carry, brought to one form:
// - a tag's leading blanks: the text writes the tag trimmed, which reads
//   back padded at its end;
// - the order of the features: the reader makes each where a script names
//   it first, so they stand here by name;
// - the order of the glyph classes and the single-glyph classes no lookup
//   uses: the text declares the named classes, in their order, and the
//   reader makes a glyph's class where a rule names it first; so the
//   single-glyph classes follow the named ones by glyph;
// - the order of the anchor classes, made where a lookup names them first:
//   here by name;
// - ligature carets, which OTLFD has no statement for: the anchor class
//   "caret" and its anchors go;
// - the order of the anchors (SortAnchors), of the items of a subtable
//   (SortItems), where a class came from (DeclaredClasses) and the classes
//   of cursive attachment (CursiveGlyphsAlone);
// - the mark attachment type of a lookup's flags (StatedFlags).
inline void BringToOTLFDForm(TOpenTypeFeatureSet& aSet) {
  TagsTrimmed(aSet);
  aSet.fFeatures.Sort([](const TOpenTypeFeature* a, const TOpenTypeFeature* b) { return a->fName < b->fName; });
  CursiveGlyphsAlone(aSet);
  ClassesInTextOrder(aSet);
  if (TAnchorClass* caret = aSet.fAnchorClasses.FindClass("caret")) {
    if (aSet.fAnchors) aSet.fAnchors->DeleteClassReferences(caret);
    aSet.fAnchorClasses.Remove(caret);
  }
  aSet.fAnchorClasses.Sort([](const TAnchorClass* a, const TAnchorClass* b) { return a->fName < b->fName; });
  SortAnchors(aSet);
  SortItems(aSet);
  DeclaredClasses(aSet);
  StatedFlags(aSet);
}

// Without the aalt feature and the lookups only it applies: an FEA compiler
// builds aalt by rule from the features it names (one single and one
// alternate lookup, in every language system), so the aalt of a text is
// not the aalt it was written from.
inline void WithoutAalt(TOpenTypeFeatureSet& aSet) {
  const uint32_t aalt = TTag("aalt").ToMemoryOrder();
  std::vector<TAbstractFeatureSetLookup*> lookups;
  for (int i = aSet.fFeatures.Count() - 1; i >= 0; --i) {
    TOpenTypeFeature* feature = aSet.fFeatures[i];
    if (feature->fTag != aalt) continue;
    for (TAbstractFeatureSetLookup* lookup : feature->fLookups) lookups.push_back(lookup);
    aSet.DeleteFeature(feature);
  }
  aSet.ClearReferences();
  for (int i = 0; i < aSet.fLookups.Count(); ++i) aSet.fLookups[i]->ReferenceLookups(true);
  for (int i = 0; i < aSet.fFeatures.Count(); ++i)
    for (TAbstractFeatureSetLookup* lookup : aSet.fFeatures[i]->fLookups) lookup->Reference();
  for (TAbstractFeatureSetLookup* lookup : lookups)
    if (aSet.fLookups.IndexOf(lookup) >= 0 && lookup->fRefCount == 0) aSet.DeleteLookup(lookup);
  aSet.UpdateReferenceCounters();
}

// The ligatures of one glyph of every ligature lookup that also holds
// longer ones, moved to a single substitution lookup of the same flags
// right after it, named as the FEA writer names it, that the lookup's
// features apply after it: FEA has no ligature of one glyph (the rule is a
// single substitution), and feaLib refuses single and ligature rules in
// one lookup block, so the writer writes them so.
inline void OneGlyphLigaturesApart(TOpenTypeFeatureSet& aSet) {
  for (int l = 0; l < aSet.fLookups.Count(); ++l) {
    TAbstractFeatureSetLookup* lookup = aSet.fLookups[l];
    if (lookup->GetLookupKind() != TLookupKind::lkLigature) continue;
    bool single = false, longer = false;
    for (int s = 0; s < lookup->SubTables().Count(); ++s)
      if (auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables()[s]))
        for (int i = 0; i < sub->Items().Count(); ++i) {
          single = single || sub->Items()[i]->Input().Count() == 1;
          longer = longer || sub->Items()[i]->Input().Count() > 1;
        }
    if (!single || !longer) continue;
    TAbstractFeatureSetLookup* apart =
        aSet.fLookups.Insert(l + 1, aSet.CreateLookup(TLookupKind::lkSingleSubstitution));
    apart->fName = lookup->fName + "_2";
    apart->SetFlags(lookup->Flags());
    apart->SetFilterClass(lookup->FilterClass());
    auto* to = static_cast<TAbstractGSUBSimpleLookupSub*>(apart->AddSubTable());
    for (int s = 0; s < lookup->SubTables().Count(); ++s)
      if (auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables()[s]))
        for (int i = sub->Items().Count() - 1; i >= 0; --i)
          if (sub->Items()[i]->Input().Count() == 1) to->Items().Insert(0, sub->Items().Extract(i));
    for (int f = 0; f < aSet.fFeatures.Count(); ++f) {
      TOpenTypeFeature& feature = *aSet.fFeatures[f];
      const int at = feature.fLookups.IndexOf(lookup);
      if (at >= 0) feature.fLookups.Insert(at + 1, apart);
    }
    ++l;
  }
  aSet.UpdateReferenceCounters();
}

// A mark attachment lookup that gives a mark two classes in its subtables
// is written as several lookups, the later subtables first, named after it
// with "_2", "_3" and so on: a mark has one class in a lookup that feaLib
// reads. The parts read back are joined here into the lookup of the name,
// its subtables in their first order.
inline void MarkLookupPartsJoined(TOpenTypeFeatureSet& aSet) {
  auto isMark = [](const TAbstractFeatureSetLookup& aLookup) {
    const TLookupKind kind = aLookup.GetLookupKind();
    return kind == TLookupKind::lkMarkToBase || kind == TLookupKind::lkMarkToMark ||
           kind == TLookupKind::lkMarkToLigature;
  };
  for (int l = 0; l < aSet.fLookups.Count(); ++l) {
    TAbstractFeatureSetLookup* lookup = aSet.fLookups[l];
    if (!isMark(*lookup)) continue;
    for (int k = 2;; ++k) {
      TAbstractFeatureSetLookup* part = aSet.fLookups.FindByName(lookup->fName + "_" + std::to_string(k));
      if (!part || part->GetLookupKind() != lookup->GetLookupKind()) break;
      while (part->SubTables().Count() > 0) {
        std::unique_ptr<TAbstractFeatureSetLookupSub> sub = part->SubTables().Extract(0);
        sub->fParent = lookup;
        lookup->SubTables().Add(std::move(sub));
      }
      aSet.DeleteLookup(part);
      lookup->CreatePrettySubTableNames(true);
    }
  }
  aSet.UpdateReferenceCounters();
}

// The marks and bases of every mark attachment one by one, each mark with
// its anchor class, by glyph: a text attaches the marks of a mark class,
// which the reader keeps as a glyph class of that name, and names the bases
// one by one, where a font's set has the classes its reader made of the
// table. A class so broken that nothing uses
// any more goes.
inline void MarksOneByOne(TOpenTypeFeatureSet& aSet) {
  auto first = [](const TGlyphClass* aClass) { return aClass ? aClass->PrimaryGlyphIndex() : -1; };
  std::vector<TGlyphClass*> broken;
  for (int l = 0; l < aSet.fLookups.Count(); ++l)
    for (int s = 0; s < aSet.fLookups[l]->SubTables().Count(); ++s) {
      auto* sub = dynamic_cast<TGPOSMarkToXXXLookupSub*>(aSet.fLookups[l]->SubTables()[s]);
      if (!sub) continue;
      std::vector<TGlyphClass*> named;
      for (TGlyphClassReferenceList* list : {sub->fMarks.get(), sub->fBases.get()})
        for (TGlyphClass* glyphClass : *list)
          if (glyphClass && !glyphClass->IsSingleClass() &&
              std::find(named.begin(), named.end(), glyphClass) == named.end())
            named.push_back(glyphClass);
      for (TGlyphClass* glyphClass : named) {
        sub->BreakClass(glyphClass);
        if (std::find(broken.begin(), broken.end(), glyphClass) == broken.end()) broken.push_back(glyphClass);
      }
      sub->fMarks->Sort([&](const TGlyphClass* a, const TGlyphClass* b) { return first(a) < first(b); });
      sub->fBases->Sort([&](const TGlyphClass* a, const TGlyphClass* b) { return first(a) < first(b); });
      sub->fPairs->Sort([&](const TMarkBaseSetAnchorPair* a, const TMarkBaseSetAnchorPair* b) {
        return first(a->fMarkClass) < first(b->fMarkClass);
      });
    }
  // The classes a reader makes of the marks and bases of a mark attachment
  // (named M2B_M_1, M2M_B_1 ...) go too where unused.
  auto markClassName = [](const std::string& aName) {
    return aName.rfind("M2B_", 0) == 0 || aName.rfind("M2M_", 0) == 0;
  };
  aSet.UpdateReferenceCounters();
  aSet.fGlyphClasses.ClearReferences();
  aSet.fLookups.ReferenceClasses(true);
  for (int i = aSet.fGlyphClasses.Count() - 1; i >= 0; --i) {
    TGlyphClass* glyphClass = aSet.fGlyphClasses[i];
    if (glyphClass->fRefCount == 0 && !glyphClass->IsSingleClass() &&
        (markClassName(glyphClass->fName) || std::find(broken.begin(), broken.end(), glyphClass) != broken.end()))
      aSet.fGlyphClasses.Delete(i);
  }
  aSet.UpdateReferenceCounters();
}

// Without the glyphs a contextual subtable covers beyond its rules (the
// "include" classes): an FEA text states the rules, and the subtable covers
// what they name.
inline void WithoutContextInclusions(TOpenTypeFeatureSet& aSet) {
  for (int l = 0; l < aSet.fLookups.Count(); ++l)
    for (int s = 0; s < aSet.fLookups[l]->SubTables().Count(); ++s)
      if (auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(aSet.fLookups[l]->SubTables()[s])) {
        sub->fBackTrackExcl.Clear();
        sub->fInputExcl.Clear();
        sub->fLookAheadExcl.Clear();
      }
}

// The anchor classes the FEA writer makes for the marks that a subtable
// attaches without the rest of their anchor class ("top_1": an FEA mark
// attachment takes every mark of a mark class) joined again into the
// anchor class of their name: their mark and base anchors become that
// class's where the glyph has none of it (else they are its copies) and
// the subtables attach that class.
inline void SubsetAnchorClassesJoined(const TOpenTypeFeatureSet& aOriginal, TOpenTypeFeatureSet& aRead) {
  auto* anchors = dynamic_cast<TFontAnchors*>(aRead.fAnchors.get());
  if (!anchors) return;
  for (int i = aRead.fAnchorClasses.Count() - 1; i >= 0; --i) {
    TAnchorClass* subset = &aRead.fAnchorClasses[i];
    const size_t cut = subset->fName.rfind('_');
    if (cut == std::string::npos || aOriginal.fAnchorClasses.FindClass(subset->fName)) continue;
    TAnchorClass* whole = aRead.fAnchorClasses.FindClass(subset->fName.substr(0, cut));
    if (!whole || whole == subset || !aOriginal.fAnchorClasses.FindClass(whole->fName)) continue;
    TGlyphAnchors& glyphs = anchors->Anchors();
    for (int g = 0; g < glyphs.Count(); ++g) {
      TVarAnchorSetList& sets = glyphs[g].Sets();
      for (int k = sets.Count() - 1; k >= 0; --k) {
        if (sets[k].AnchorClass() != subset) continue;
        if (sets.Find(whole, sets[k].Mark()))
          sets.Delete(k);
        else
          sets[k].SetAnchorClass(whole);
      }
    }
    for (int l = 0; l < aRead.fLookups.Count(); ++l)
      for (int s = 0; s < aRead.fLookups[l]->SubTables().Count(); ++s)
        if (auto* sub = dynamic_cast<TGPOSMarkToXXXLookupSub*>(aRead.fLookups[l]->SubTables()[s]))
          for (int p = 0; p < sub->fPairs->Count(); ++p)
            if ((*sub->fPairs)[p]->fAnchorClass == subset) (*sub->fPairs)[p]->fAnchorClass = whole;
    aRead.fAnchorClasses.Remove(subset);
  }
  aRead.UpdateReferenceCounters();
}

// Without the glyph classes the FEA writer declares beyond the set's own,
// where nothing refers to them: the classes the GDEF block gives the glyph
// types with (BASE, LIGA, MARK, COMP) are declared as named classes, and a
// mark class reads back as a glyph class of its name too (those that mark
// attachments refer to stay).
inline void WithoutWrittenClasses(const TOpenTypeFeatureSet& aOriginal, TOpenTypeFeatureSet& aRead) {
  aRead.UpdateReferenceCounters();
  aRead.fGlyphClasses.ClearReferences();
  aRead.fLookups.ReferenceClasses(true);
  for (int i = aRead.fGlyphClasses.Count() - 1; i >= 0; --i) {
    const TGlyphClass& glyphClass = *aRead.fGlyphClasses[i];
    if (glyphClass.IsSingleClass() || glyphClass.fRefCount > 0) continue;
    const std::string& name = glyphClass.fName;
    if (aOriginal.fGlyphClasses.GetClassByName(name)) continue;
    const bool glyphTypes = name == "BASE" || name == "LIGA" || name == "MARK" || name == "COMP";
    if (glyphTypes || aRead.fAnchorClasses.FindClass(name)) aRead.fGlyphClasses.Delete(i);
  }
  aRead.UpdateReferenceCounters();
}

// The lookups that features apply first, in their order; then those that
// lookups call, in the order the lookups before them reach them; then the
// rest by name. Our reader puts the lookups the feature blocks name first
// and leaves the others where its exchanges put them, so an FEA text does
// not state where a lookup no feature names stands (a called lookup's
// place is of no matter to what the layout does).
inline void LookupsFeaturesApplyFirst(TOpenTypeFeatureSet& aSet) {
  std::vector<TAbstractFeatureSetLookup*> order;
  auto add = [&](TAbstractFeatureSetLookup* aLookup) {
    if (std::find(order.begin(), order.end(), aLookup) == order.end()) order.push_back(aLookup);
  };
  for (int l = 0; l < aSet.fLookups.Count(); ++l)
    for (int f = 0; f < aSet.fFeatures.Count(); ++f)
      if (aSet.fFeatures[f]->fLookups.IndexOf(aSet.fLookups[l]) >= 0) {
        add(aSet.fLookups[l]);
        break;
      }
  for (size_t i = 0; i < order.size(); ++i) {
    TLookupList called;
    order[i]->GetUsedLookups(called, 2);
    for (TAbstractFeatureSetLookup* lookup : called.fItems) add(lookup);
  }
  std::vector<TAbstractFeatureSetLookup*> rest;
  for (int l = 0; l < aSet.fLookups.Count(); ++l)
    if (std::find(order.begin(), order.end(), aSet.fLookups[l]) == order.end()) rest.push_back(aSet.fLookups[l]);
  std::stable_sort(rest.begin(), rest.end(), [](const TAbstractFeatureSetLookup* a,
                                                const TAbstractFeatureSetLookup* b) { return a->fName < b->fName; });
  order.insert(order.end(), rest.begin(), rest.end());
  auto rank = [&](const TAbstractFeatureSetLookup* aLookup) {
    return std::find(order.begin(), order.end(), aLookup) - order.begin();
  };
  aSet.fLookups.Sort([&](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) {
    return rank(a) < rank(b);
  });
}

// The order of the scripts, of the languages of a script and of the
// features of a language system by tag, the features of the set by tag and
// the first language system that has them, and names by place: an FEA text
// states none of them, nor the order of the lookups of one table beside
// those of the other (the reader makes the language systems in the order
// it declares them, a language's features in the order of their blocks,
// features under names of its own, and the rules of a feature block make a
// lookup without a name).
inline void FEAOrderAndNames(TOpenTypeFeatureSet& aSet) {
  auto tagLess = [](uint32_t a, uint32_t b) {
    return TTag::FromMemoryOrder(a).ToString() < TTag::FromMemoryOrder(b).ToString();
  };
  aSet.fScripts.Sort([&](const TOpenTypeFeatureScript* a, const TOpenTypeFeatureScript* b) {
    return tagLess(a->fTag, b->fTag);
  });
  std::vector<TOpenTypeFeature*> seen;
  for (int s = 0; s < aSet.fScripts.Count(); ++s) {
    TOpenTypeFeatureScript& script = *aSet.fScripts[s];
    script.fLanguages.Sort([&](const TOpenTypeFeatureLanguage* a, const TOpenTypeFeatureLanguage* b) {
      return tagLess(a->fTag, b->fTag);
    });
    std::vector<TOpenTypeFeatureLanguage*> languages;
    if (script.fDefaultLanguage) languages.push_back(script.fDefaultLanguage.get());
    for (int l = 0; l < script.fLanguages.Count(); ++l) languages.push_back(script.fLanguages[l]);
    for (TOpenTypeFeatureLanguage* language : languages) {
      language->fFeatures.Sort([&](const TOpenTypeFeature* a, const TOpenTypeFeature* b) {
        return tagLess(a->fTag, b->fTag);
      });
      for (int f = 0; f < language->fFeatures.Count(); ++f)
        if (std::find(seen.begin(), seen.end(), language->fFeatures[f]) == seen.end())
          seen.push_back(language->fFeatures[f]);
    }
  }
  auto rank = [&](const TOpenTypeFeature* aFeature) {
    return std::find(seen.begin(), seen.end(), aFeature) - seen.begin();
  };
  aSet.fFeatures.Sort([&](const TOpenTypeFeature* a, const TOpenTypeFeature* b) {
    if (a->fTag != b->fTag) return tagLess(a->fTag, b->fTag);
    return rank(a) < rank(b);
  });
  for (int f = 0; f < aSet.fFeatures.Count(); ++f) aSet.fFeatures[f]->fName = "Feature" + std::to_string(f + 1);
  LookupsFeaturesApplyFirst(aSet);
  // One list holds the lookups of both tables; the text says only where
  // each stands among those of its table.
  aSet.fLookups.Sort([](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) {
    return !a->IsGPOS() && b->IsGPOS();
  });
  for (int l = 0; l < aSet.fLookups.Count(); ++l) aSet.fLookups[l]->fName = "Lookup" + std::to_string(l + 1);
}

// What an FEA text cannot carry, brought to one form: a tag's leading
// blanks (TagsTrimmed), the coverage of contextual subtables beyond their
// rules (WithoutContextInclusions), the classes of the marks of mark
// attachment (MarksOneByOne), the order of the glyph classes
// (ClassesInTextOrder), the order of a character variant's
// names, the order of the anchor classes and of the anchors (SortAnchors), of the items of a subtable
// (SortItems), where a class came from (DeclaredClasses), the mark
// attachment type of a lookup's flags (StatedFlags), aalt (WithoutAalt)
// and the orders and names of FEAOrderAndNames (LookupsFeaturesApplyFirst
// among them).
inline void BringToFEAForm(TOpenTypeFeatureSet& aSet) {
  TagsTrimmed(aSet);
  WithoutContextInclusions(aSet);
  MarksOneByOne(aSet);
  ClassesInTextOrder(aSet);
  // The anchor classes, which the reader makes where a mark class or a
  // cursive rule names them first, by name.
  aSet.fAnchorClasses.Sort([](const TAnchorClass* a, const TAnchorClass* b) { return a->fName < b->fName; });
  // The names of a character variant, which FEA writes by name ID.
  TFeatureParamCharacterVariants& variants = aSet.fFeatureParams.fOTLFFeatureParamCharacterVariants;
  for (int n = 0; n < TFeatureParamCharacterVariants::cVariantCount; ++n)
    if (!variants.Items(n).IsEmpty()) variants.Items(n).fNames.SortByNameId();
  WithoutAalt(aSet);
  FEAOrderAndNames(aSet);
  SortAnchors(aSet);
  SortItems(aSet);
  DeclaredClasses(aSet);
  StatedFlags(aSet);
}

}  // namespace vf::test
