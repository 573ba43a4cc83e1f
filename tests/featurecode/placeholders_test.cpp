/*
 * Checks what ParseFeatureSet does once the grammar is done. A test's lambda builds lookups,
 * features, classes and rules straight into the feature set and attaches declaration and reference
 * tokens to them; the parser's later passes then replace placeholder lookups by concrete ones,
 * exchange lookups into the requested order, and report identical, unreferenced, undeclared or
 * unreachable items. Parse returns the error text, and the fixture gathers the messages. Because a
 * pass swaps a placeholder for a new lookup, pointers taken inside the lambda can go stale, and
 * the tests find the results again by name or index.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "featurecode/otlfdtokenizer.h"
#include "featurecode/otlfparserbase.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"

namespace vf {
namespace {

using TOpt = TOTLFCompilerOption;
using TKind = TGSUBSimpleItemType;

// What an abort handler raises; the parser lets it pass unchanged.
struct ECompilerAbortedForTest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A parser whose grammar builds feature-set objects directly, recording
// declaration and reference tokens as a language parser would.
class TBuildParser : public TAbstractOTLFParser<TOTLFDToken> {
public:
  TBuildParser(TTokenList<TOTLFDToken>* aTokens, TCompilerOutput<TOTLFDToken>* aOutput)
      : TAbstractOTLFParser(aTokens, aOutput), fWalker(aTokens, fErrors.get()) {}

  std::function<void(TBuildParser&)> fGrammar;
  TOTLFDTokenWalker fWalker;
  TOTLFDToken* fAt = nullptr;  // where the objects are declared and referenced

  TOpenTypeFeatureSet& Set() { return *fFeatureSet; }
  TOTLFDToken* Token(int aIndex) { return fTokens->Items(aIndex); }

  TGlyphClass* Glyph(const char* aName) { return FindGlyphClass(aName); }
  // A placeholder, declared (and referenced unless aUnreferenced).
  TCompilerLookup* Placeholder(const std::string& aName, TCompilerLookupType aType, bool aUnreferenced = false) {
    auto* lookup = static_cast<TCompilerLookup*>(
        fFeatureSet->fLookups.Add(std::make_unique<TCompilerLookup>(fFeatureSet, aType)));
    lookup->fName = aName;
    // A cltReference placeholder gets a reference record without a declaration. If nothing has
    // declared it by the end of the parse, it is reported as undeclared, at the reference token.
    TCompilerData<TOTLFDToken>* data =
        aType == TCompilerLookupType::cltReference ? SetReferencedData(lookup, fAt) : SetDeclaredData(lookup, fAt);
    if (!aUnreferenced) data->fRefToken = fAt;
    return lookup;
  }
  TGSUBSimpleItem* Entry(TAbstractFeatureSetLookup& aLookup, std::vector<const char*> aIn,
                         std::vector<const char*> aOut, bool aAlternate = false) {
    // Entries go to the last subtable, and a lookup without one gets its first here. A test that
    // calls AddSubTable between two entries thereby splits them over two subtables.
    if (aLookup.fSubTables->Count() == 0) aLookup.AddSubTable();
    // The cast is unchecked, so aLookup must be of a kind whose subtables are simple
    // substitutions, as a cltSimpleGSUB placeholder or a TGSUBSingleLookup is.
    auto& sub = static_cast<TAbstractGSUBSimpleLookupSub&>(*aLookup.fSubTables->Last());
    TGSUBSimpleItem* item = sub.AddItem();
    for (const char* g : aIn) item->Input().Add(Glyph(g));
    for (const char* g : aOut) item->Output().Add(Glyph(g));
    if (aAlternate) item->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
    return item;
  }
  TGSUBSingleLookup* Single(const std::string& aName, bool aUnreferenced = false) {
    auto* lookup = fFeatureSet->AddLookup<TGSUBSingleLookup>();
    lookup->fName = aName;
    SetDeclaredData(lookup, fAt)->fRefToken = aUnreferenced ? nullptr : fAt;
    // Each lookup made here starts with a to b, so two of them are identical until a test adds
    // further entries.
    Entry(*lookup, {"a"}, {"b"});
    return lookup;
  }

protected:
  bool DoParseFeatureSet(TTokenList<TOTLFDToken>*, TOpenTypeFeatureSet*) override {
    // Reset at the start of each parse to the walker's pivot, the first token. A grammar that
    // moves fAt to Token(1) sends later records, and the messages about them, to the second one.
    fAt = fWalker.Pivot();
    fGrammar(*this);
    return true;
  }
  TOTLFDToken* GetCurrentToken() const override { return fWalker.Pivot(); }
};

struct TFixture {
  explicit TFixture(TOTLFCompilerOptions aOptions = kDefaultOTLFCompilerOptions) : output(&baseOptions) {
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "f", "i", "fi", "T", "o"}) font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
    TOTLFDTokenizer().Tokenize("first\n  second\n", tokens);
    output.SetOnMessage([this](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      text += FormatCompilerMessage(l, m, line, col) + "\n";
    });
    parser = std::make_unique<TBuildParser>(&tokens, &output);
    parser->SetOptions(aOptions);
    parser->fWalker.Next();
  }
  // Runs the grammar and the post-passes; the error text when they raise.
  std::string Parse(std::function<void(TBuildParser&)> aGrammar) {
    parser->fGrammar = std::move(aGrammar);
    try {
      EXPECT_TRUE(parser->ParseFeatureSet(&tokens, &font.GetFeatureSet()));
    } catch (const EParserException& e) {
      // Parser errors become text here; another exception type, such as the abort one, leaves
      // Parse and reaches the test. An empty result means nothing was thrown, though warnings and
      // hints may still stand in text.
      return e.what();
    }
    return "";
  }
  std::string Names() const {
    std::string out;
    for (const auto& l : font.GetFeatureSet().fLookups.Items()) out += (out.empty() ? "" : ",") + l->fName;
    return out;
  }
  TBaseCompilerOptions baseOptions = kDefaultBaseCompilerOptions;
  TCompilerOutput<TOTLFDToken> output;
  TFontContainer font;
  TTokenList<TOTLFDToken> tokens;
  std::unique_ptr<TBuildParser> parser;
  std::string text;
};

TEST(Placeholders, EntriesDecideTheSubstitutionKind) {
  using E = std::pair<std::vector<const char*>, std::vector<const char*>>;
  // A single entry fits into a ligature, multiple or alternate lookup as a special case, so one
  // such entry pulls the whole lookup to its kind. Multiple and ligature exclude each other, as do
  // multiple and alternate, and a single entry after the conflict does not undo it.
  const E single{{"a"}, {"b"}}, multiple{{"a"}, {"b", "c"}}, ligature{{"f", "i"}, {"fi"}};
  struct Case {
    std::vector<E> entries;
    bool alternate;  // the second entry is an alternate set
    TLookupKind kind;
  } cases[] = {
      {{single, ligature}, false, TLookupKind::lkLigature},
      {{ligature, single}, false, TLookupKind::lkLigature},
      {{single, multiple}, false, TLookupKind::lkMultipleSubstitution},
      {{single, single}, false, TLookupKind::lkSingleSubstitution},
      {{single, multiple}, true, TLookupKind::lkAlternate},
      {{multiple, ligature}, false, TLookupKind::lkUnknown},
      {{multiple, ligature, single}, false, TLookupKind::lkUnknown},  // a conflict stays one
      {{multiple, multiple}, true, TLookupKind::lkUnknown},           // multiple and alternate
  };
  for (const Case& c : cases) {
    TFixture f;
    const std::string error = f.Parse([&](TBuildParser& p) {
      TCompilerLookup* lookup = p.Placeholder("___TMP_PRSR_1", TCompilerLookupType::cltSimpleGSUB);
      for (size_t i = 0; i < c.entries.size(); ++i) {
        p.Entry(*lookup, c.entries[i].first, c.entries[i].second, c.alternate && i == 1);
        // From the second entry on, entries land in the subtable named second, so the kind has to
        // be worked out over both subtables, and both must survive the replacement.
        if (i == 0) lookup->AddSubTable("second");  // entries of two subtables combine as well
      }
      TOpenTypeFeature* feature = p.Set().AddFeature(OTTag("liga"), false);
      feature->fName = "liga";
      p.SetDeclaredData(feature, p.fAt)->fRefToken = p.fAt;
      feature->fLookups.Add(lookup);
    });
    TOpenTypeFeatureSet& set = f.font.GetFeatureSet();
    if (c.kind == TLookupKind::lkUnknown) {
      EXPECT_EQ(error, "TParserErrorHandler<TOTLFDToken>.Syntax error line 1 at position 1 Unknown GSUB lookuptype");
      EXPECT_EQ(f.text, "[Error] (1: 1): Syntax error: Unknown GSUB lookuptype\n");
      continue;
    }
    ASSERT_EQ(error, "");
    ASSERT_EQ(set.fLookups.Count(), 1);
    TAbstractFeatureSetLookup* lookup = set.fLookups[0];
    EXPECT_EQ(lookup->GetLookupKind(), c.kind);
    EXPECT_EQ(set.fFeatures[0]->fLookups[0], lookup);  // the feature follows the replacement
    // Entries are carried over without merging: the case with a to b twice keeps two items.
    EXPECT_EQ(lookup->GetFullItemCount(), static_cast<int>(c.entries.size()));
    EXPECT_EQ(lookup->fSubTables->Count(), 2);
    EXPECT_EQ(lookup->fSubTables->Items(1)->fName, "second");
    EXPECT_EQ(lookup->fName, LookupTypeToString(c.kind) + "1");  // the temporary name never survives
  }
}

TEST(Placeholders, LookupOrderExchanges) {
  struct Case {
    // Each name found is exchanged with the lookup at the next position from the front, not
    // inserted there. For c alone, c and a trade places and give c,b,a, where an insertion would
    // give c,a,b. In the third case x is unknown and takes no position, and the second c changes
    // nothing.
    std::vector<std::string> order;
    const char* want;
  } cases[] = {
      {{"b", "a"}, "b,a,c"},
      {{"c"}, "c,b,a"},
      {{"x", "c", "b", "a", "c"}, "c,b,a"},
      {{}, "a,b,c"},
  };
  for (const Case& c : cases) {
    TFixture f;
    EXPECT_EQ(f.Parse([&](TBuildParser& p) {
      for (const char* name : {"a", "b", "c"}) p.Single(name);
      p.LookupOrderList() = c.order;
    }), "");
    EXPECT_EQ(f.Names(), c.want);
    if (c.order.empty()) {  // the three lookups hold the same entry
      EXPECT_EQ(f.text, "[Hint] (1: 1): Identical lookups found \"a\" and \"b\"\n"
                        "[Hint] (1: 1): Identical lookups found \"a\" and \"c\"\n"
                        "[Hint] (1: 1): Identical lookups found \"b\" and \"c\"\n");
    }
    // Neither the unknown name x nor the repeated c in the third case leads to a warning.
    EXPECT_EQ(f.text.find("[Warning]"), std::string::npos) << f.text;
  }
}

// Two sets of identical lookups, interleaved, with one lookup like neither:
// each lookup is reported with every earlier one of its own set, in lookup
// order, and with no other.
TEST(Placeholders, IdenticalLookupsBySet) {
  TFixture f;
  EXPECT_EQ(f.Parse([](TBuildParser& p) {
    p.Single("a1");
    // b1 and b2 hold a to b plus c to f, so they share an entry with the a lookups; the comparison
    // must take in the whole entry list, not one common entry.
    p.Entry(*p.Single("b1"), {"c"}, {"f"});
    p.Single("a2");
    p.Entry(*p.Single("x"), {"i"}, {"o"});
    p.Entry(*p.Single("b2"), {"c"}, {"f"});
    p.Single("a3");
  }), "");
  // Pairs are ordered by the later lookup, then by the earlier: b1 with b2 comes before a1 with
  // a3, since b2 stands before a3 in the list.
  EXPECT_EQ(f.text, "[Hint] (1: 1): Identical lookups found \"a1\" and \"a2\"\n"
                    "[Hint] (1: 1): Identical lookups found \"b1\" and \"b2\"\n"
                    "[Hint] (1: 1): Identical lookups found \"a1\" and \"a3\"\n"
                    "[Hint] (1: 1): Identical lookups found \"a2\" and \"a3\"\n");
}

TEST(Placeholders, UnreferencedAndUndeclaredItems) {
  for (bool asWarning : {true, false}) {
    TFixture f(asWarning ? kDefaultOTLFCompilerOptions : TOTLFCompilerOptions());
    EXPECT_EQ(f.Parse([](TBuildParser& p) {
      p.fAt = p.Token(1);
      p.Single("kern", true);
      TOpenTypeFeature* feature = p.Set().AddFeature(OTTag("liga"), false);
      feature->fName = "ligatures";
      p.SetDeclaredData(feature, p.fAt);
      TGlyphClass* caps = p.Set().fGlyphClasses.ForceByName("caps");
      caps->AddByClass(*p.Glyph("T"));
      p.SetDeclaredData(caps, p.fAt);
    }), "");
    const std::string level = asWarning ? "[Warning]" : "[Hint]";
    // Features come first, then lookups, then classes, although the grammar made the lookup before
    // the feature.
    EXPECT_EQ(f.text, level + " (2: 3): Unreferenced feature \"ligatures\"\n" + level +
                          " (2: 3): Unreferenced lookup \"kern\"\n" + level + " (2: 3): Unreferenced class \"caps\"\n");
  }
  TFixture strict;
  // With warnings treated as errors, an unreferenced lookup stops the parse with a syntax error,
  // unlike the missing-glyph warning of FindGlyph, which is then dropped.
  strict.baseOptions.Include(TBaseCompilerOption::bcoWarningIsError);
  EXPECT_EQ(strict.Parse([](TBuildParser& p) { p.Single("kern", true); }),
            "TParserErrorHandler<TOTLFDToken>.Syntax error line 1 at position 1 Unreferenced lookup \"kern\"");
  EXPECT_EQ(strict.text, "[Error] (1: 1): Syntax error: Unreferenced lookup \"kern\"\n");

  TFixture undeclared;
  EXPECT_EQ(undeclared.Parse([](TBuildParser& p) {
    p.fAt = p.Token(1);
    p.Placeholder("later", TCompilerLookupType::cltReference);
  }), "TParserErrorHandler<TOTLFDToken>.Syntax error line 2 at position 3 Undeclared lookup \"later\"");
}

TEST(Placeholders, ContextPlaceholdersTakeTheirCalledTable) {
  struct Case {
    // Calling a substitution makes the context a GSUB one, calling a pair lookup makes it a GPOS
    // one, and both at once is an error. Without calls there is nothing to decide by, and the
    // context settles as GSUB. The reverse flag turns a GSUB context into the reverse kind.
    bool callsPair, callsSingle, reverse;
    TLookupKind kind;  // lkUnknown: the mix error
  } cases[] = {
      {false, true, false, TLookupKind::lkChainingContext},
      {true, false, false, TLookupKind::lkChainedContextPositioning},
      {false, false, false, TLookupKind::lkChainingContext},  // forced in a later pass
      {true, true, false, TLookupKind::lkUnknown},
      {false, true, true, TLookupKind::lkReverseChainingContext},
  };
  for (const Case& c : cases) {
    TFixture f;
    const std::string error = f.Parse([&](TBuildParser& p) {
      auto* context = p.Set().AddLookup<TCompilerLookupContext>();
      context->fName = "ctx";
      context->fParserIsReverse = c.reverse;
      p.SetDeclaredData(context, p.fAt)->fRefToken = p.fAt;
      auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable());
      TContextRule* rule = sub.fRules.Add(std::make_unique<TContextRule>(&p.Set()));
      p.SetDeclaredData(rule, p.fAt)->fRefToken = p.fAt;
      rule->fInput.Add(p.Glyph("a"));
      auto call = [&](TAbstractFeatureSetLookup* aLookup) {
        rule->fSubstTables.Add(aLookup, 0);
      };
      // The called lookups are added after the context, so it starts at index 0 of the list, and
      // the last check expects its replacement there.
      if (c.callsSingle) call(p.Single("single"));
      if (c.callsPair) {
        auto* pairs = p.Set().AddLookup<TGPOSPairLookup>();
        pairs->fName = "pairs";
        p.SetDeclaredData(pairs, p.fAt)->fRefToken = p.fAt;
        call(pairs);
      }
    });
    if (c.kind == TLookupKind::lkUnknown) {
      EXPECT_EQ(error, "TParserErrorHandler<TOTLFDToken>.Syntax error line 1 at position 1 "
                       "Cannot mix GPOS and GSUB lookup table references");
      continue;
    }
    ASSERT_EQ(error, "") << f.text;
    TAbstractFeatureSetLookup* resolved = f.font.GetFeatureSet().fLookups.FindByName("ctx");
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->GetLookupKind(), c.kind);
    ASSERT_EQ(resolved->fSubTables->Count(), 1);
    // A reverse subtable holds one fRule, the other context subtables a list fRules, so the cast
    // has to follow the kind that was asked for.
    const TContextRule& rule =
        c.reverse ? *static_cast<TGSUBRevChainingContextLookupSub&>(*resolved->fSubTables->First()).fRule
                  : *static_cast<TAbstractContextBaseLookupSub&>(*resolved->fSubTables->First()).fRules.First();
    EXPECT_EQ(rule.fInput.Count(), 1);
    ASSERT_EQ(rule.fSubstTables.Count(), (c.callsSingle ? 1 : 0) + (c.callsPair ? 1 : 0));
    if (rule.fSubstTables.Count() > 0) {
      ASSERT_NE(rule.fSubstTables.First()->fTable, nullptr);
      EXPECT_EQ(rule.fSubstTables.First()->fTable->fName, c.callsSingle ? "single" : "pairs");
    }
    EXPECT_EQ(f.font.GetFeatureSet().fLookups.IndexOf(resolved), 0);  // in the placeholder's place
  }
}

// Simple placeholders that a feature lists (one twice) and a context
// placeholder calls: each resolved lookup takes its placeholder's place in
// the list, the feature lists each once, and the context, resolved in the
// pass after theirs, sees the resolved kinds and calls the resolved lookups;
// its subtable without rules is dropped.
TEST(Placeholders, ResolvedLookupsTakeEveryPlaceOfTheirPlaceholders) {
  TFixture f;
  ASSERT_EQ(f.Parse([](TBuildParser& p) {
    TCompilerLookup* first = p.Placeholder("first", TCompilerLookupType::cltSimpleGSUB);
    p.Entry(*first, {"a"}, {"b"});
    TCompilerLookup* second = p.Placeholder("second", TCompilerLookupType::cltSimpleGSUB);
    p.Entry(*second, {"f", "i"}, {"fi"});
    auto* context = p.Set().AddLookup<TCompilerLookupContext>();
    context->fName = "ctx";
    p.SetDeclaredData(context, p.fAt)->fRefToken = p.fAt;
    auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable());
    TContextRule* rule = sub.fRules.Add(std::make_unique<TContextRule>(&p.Set()));
    p.SetDeclaredData(rule, p.fAt)->fRefToken = p.fAt;
    rule->fInput.Add(p.Glyph("a"));
    // Both calls point at placeholders whose kind is still open; the context cannot settle until
    // these are resolved to GSUB lookups.
    rule->fSubstTables.Add(first, 0);
    rule->fSubstTables.Add(second, 0);
    static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable()).fRules.Clear();
    TOpenTypeFeature* feature = p.Set().AddFeature(OTTag("liga"), false);
    feature->fName = "liga";
    p.SetDeclaredData(feature, p.fAt)->fRefToken = p.fAt;
    // first is added twice, so the feature holds three entries here and must end up with two, in
    // the order of first appearance.
    for (TAbstractFeatureSetLookup* l : {static_cast<TAbstractFeatureSetLookup*>(first), static_cast<TAbstractFeatureSetLookup*>(second),
                                         static_cast<TAbstractFeatureSetLookup*>(first)})
      feature->fLookups.Add(l);
  }), "") << f.text;
  TOpenTypeFeatureSet& set = f.font.GetFeatureSet();
  EXPECT_EQ(f.Names(), "first,second,ctx");
  EXPECT_EQ(set.fLookups[0]->GetLookupKind(), TLookupKind::lkSingleSubstitution);
  EXPECT_EQ(set.fLookups[1]->GetLookupKind(), TLookupKind::lkLigature);
  TAbstractFeatureSetLookup* context = set.fLookups[2];
  EXPECT_EQ(context->GetLookupKind(), TLookupKind::lkChainingContext);
  ASSERT_EQ(context->fSubTables->Count(), 1);
  const TContextRule& rule = *static_cast<TAbstractContextBaseLookupSub&>(*context->fSubTables->First()).fRules.First();
  ASSERT_EQ(rule.fSubstTables.Count(), 2);
  EXPECT_EQ(rule.fSubstTables[0]->fTable, set.fLookups[0]);
  EXPECT_EQ(rule.fSubstTables[1]->fTable, set.fLookups[1]);
  ASSERT_EQ(set.fFeatures[0]->fLookups.Count(), 2);
  EXPECT_EQ(set.fFeatures[0]->fLookups[0], set.fLookups[0]);
  EXPECT_EQ(set.fFeatures[0]->fLookups[1], set.fLookups[1]);
}

TEST(Placeholders, ContextCallingContextSettlesInALaterPass) {
  // Runs both list orders, because a pass that meets outer before inner cannot know its kind yet
  // and has to leave it for later, whereas in the other order inner comes up first.
  for (bool callerFirst : {true, false}) {
    TFixture f;
    ASSERT_EQ(f.Parse([&](TBuildParser& p) {
      auto context = [&](const char* aName) {
        auto* lookup = p.Set().AddLookup<TCompilerLookupContext>();
        lookup->fName = aName;
        p.SetDeclaredData(lookup, p.fAt)->fRefToken = p.fAt;
        auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*lookup->AddSubTable());
        TContextRule* rule = sub.fRules.Add(std::make_unique<TContextRule>(&p.Set()));
        p.SetDeclaredData(rule, p.fAt)->fRefToken = p.fAt;
        rule->fInput.Add(p.Glyph("a"));
        return rule;
      };
      TContextRule* outer = callerFirst ? context("outer") : nullptr;
      TContextRule* inner = context("inner");
      if (!outer) outer = context("outer");
      // The kind travels along the calls: pairs makes inner a positioning context, and inner, once
      // settled, makes outer one too.
      outer->fSubstTables.Add(p.Set().fLookups.FindByName("inner"), 0);
      auto* pairs = p.Set().AddLookup<TGPOSPairLookup>();
      pairs->fName = "pairs";
      p.SetDeclaredData(pairs, p.fAt)->fRefToken = p.fAt;
      inner->fSubstTables.Add(pairs, 0);
    }), "") << f.text;
    TOpenTypeFeatureSet& set = f.font.GetFeatureSet();
    for (const char* name : {"outer", "inner"}) {
      ASSERT_NE(set.fLookups.FindByName(name), nullptr) << name;
      EXPECT_EQ(set.fLookups.FindByName(name)->GetLookupKind(), TLookupKind::lkChainedContextPositioning) << name;
    }
    const auto& rule = *static_cast<TAbstractContextBaseLookupSub&>(*set.fLookups.FindByName("outer")->fSubTables->First())
                            .fRules.First();
    EXPECT_EQ(rule.fSubstTables.First()->fTable, set.fLookups.FindByName("inner"));  // the call follows the replacement
  }
}

TEST(Placeholders, LookupParseResolvesItsPlaceholder) {
  TFixture f;
  TAbstractFeatureSetLookup* result = nullptr;
  TOpenTypeFeatureSet& set = f.font.GetFeatureSet();
  // The lookup parse has its own entry; drive it through a grammar that
  // leaves a simple placeholder as the parse's lookup.
  class TLookupParser : public TBuildParser {
  public:
    using TBuildParser::TBuildParser;
    bool DoParseLookup(TTokenList<TOTLFDToken>*, TAbstractFeatureSetLookup*& aLookup) override {
      fAt = fWalker.Pivot();
      TCompilerLookup* lookup = Placeholder("edited", TCompilerLookupType::cltSimpleGSUB);
      Entry(*lookup, {"f", "i"}, {"fi"});
      // The placeholder is handed out both as fLookup and as aLookup. After the passes the caller
      // must get the ligature lookup instead, since the placeholder has left the set.
      fLookup = lookup;
      aLookup = lookup;
      return true;
    }
  };
  TLookupParser parser(&f.tokens, &f.output);
  parser.fWalker.Next();
  EXPECT_TRUE(parser.ParseLookup(&f.tokens, &set, result));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetLookupKind(), TLookupKind::lkLigature);
  EXPECT_EQ(result->fName, "edited");
  EXPECT_EQ(set.fLookups.Count(), 1);
  EXPECT_EQ(set.fLookups[0], result);
}

TEST(Placeholders, ProgressAndAbortCallbacks) {
  TFixture f;
  std::vector<int> progress;
  int checks = 0;
  f.parser->fOnUpdateProgress = [&](TObjectEx* aSender, const std::string& aText, int32_t aValue) {
    EXPECT_EQ(aSender, f.parser.get());
    EXPECT_EQ(aText, "Parsing");
    progress.push_back(aValue);
  };
  f.parser->fOnCheckAbort = [&] {
    if (++checks == 3) throw ECompilerAbortedForTest("stop");
  };
  EXPECT_THROW(f.Parse([](TBuildParser& p) {
    for (int v : {0, 0, 50, 50, 100}) p.UpdateProgress(v);
  }), ECompilerAbortedForTest);
  // Five calls lead to three callbacks, as a value equal to the last one reported is not passed
  // on.
  EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(checks, 3);  // after the grammar, after the unknown lookups, after the order: the abort
  EXPECT_EQ(f.font.GetFeatureSet().UpdateCount(), 0);
}

TEST(Placeholders, SubstitutionEntryChecks) {
  TFixture f;
  // An empty grammar is enough to attach the feature set to the parser, which Set and the check
  // need afterwards, outside a parse.
  f.parser->fGrammar = [](TBuildParser&) {};
  ASSERT_TRUE(f.parser->ParseFeatureSet(&f.tokens, &f.font.GetFeatureSet()));
  TBuildParser& p = *f.parser;
  p.fAt = p.Token(1);
  auto* lookup = p.Set().AddLookup<TGSUBSingleLookup>();
  auto& sub = static_cast<TAbstractGSUBSimpleLookupSub&>(*lookup->AddSubTable());
  struct Case {
    std::vector<const char*> in, out;
    // The first case leaves a to b in the subtable, and the later ones are checked against it.
    // That makes a to c a duplicate input unless duplicates are allowed, and a with no output gets
    // two messages: the deletion hint first, then the duplicate one.
    bool allowDuplicateSingle;
    bool skipped;
    const char* message;
  } cases[] = {
      {{"a"}, {"b"}, false, false, ""},
      {{}, {"b"}, false, true, "[Warning] (2: 3): Incomplete substitution declaration\n"},
      {{}, {}, false, true, "[Hint] (2: 3): Empty substitution declaration\n"},
      {{"c"}, {"c"}, false, true, "[Warning] (2: 3): Possible useless entry as input and output are the same: c\n"},
      {{"a"}, {"c"}, false, true, "[Warning] (2: 3): Unreachable entry due to duplicate input: a\n"},
      {{"a"}, {"c"}, true, false, ""},
      {{"a"}, {}, false, true,
       "[Hint] (2: 3): Glyph deletion is not recommended\n[Warning] (2: 3): Unreachable entry due to duplicate input: a\n"},
  };
  for (const Case& c : cases) {
    f.text.clear();
    // The entry is added before it is checked, so the check has to leave the entry itself out when
    // it looks for duplicates; otherwise the first case would fail.
    TGSUBSimpleItem* entry = p.Entry(*lookup, c.in, c.out);
    EXPECT_EQ(p.CheckSimpleSubstItem(p.fAt, sub, c.allowDuplicateSingle, *entry), c.skipped);
    EXPECT_EQ(f.text, c.message);
    // Takes rejected entries and the allowed duplicate out again, so each later case meets the
    // subtable with a to b alone.
    if (c.skipped || c.allowDuplicateSingle) sub.Items().Remove(entry);
  }
}

TEST(Placeholders, PairChecks) {
  TFixture f;
  const std::string error = f.Parse([](TBuildParser& p) {
    p.fAt = p.Token(1);
    auto* lookup = p.Set().AddLookup<TGPOSPairLookup>();
    lookup->fName = "kern";
    p.SetDeclaredData(lookup, p.fAt)->fRefToken = p.fAt;
    auto& glyphs = static_cast<TGPOSPairLookupSub&>(*lookup->AddSubTable());
    auto pair = [&](TGPOSPairLookupSub& aSub, TGlyphClass* a, TGlyphClass* b, int aAdvance) {
      TGPOSPair* added = aSub.Items().Add(std::make_unique<TGPOSPair>(&p.Set(), a, b));
      p.SetDeclaredData(added, p.fAt);
      // An advance of 0 adds no master, which makes the pair an empty one.
      if (aAdvance) added->fLayersFirst->AddMaster(nullptr).fValue.fXAdvance = static_cast<int16_t>(aAdvance);
      return added;
    };
    // The empty T, o is followed by a filled pair with the same glyphs, so no message is expected
    // for it; a, b has no such partner and is reported as empty.
    pair(glyphs, p.Glyph("T"), p.Glyph("o"), 0);   // empty, covered later
    pair(glyphs, p.Glyph("T"), p.Glyph("o"), -50);
    pair(glyphs, p.Glyph("a"), p.Glyph("b"), 0);   // empty, alone
    // caps is T and f, tees is T and i, round is o and c. The shared T is what makes the first
    // sides of the two class pairs overlap.
    TGlyphClass* caps = p.Set().fGlyphClasses.ForceByName("caps");
    caps->AddByClass(*p.Glyph("T"));
    caps->AddByClass(*p.Glyph("f"));
    p.SetDeclaredData(caps, p.fAt);
    TGlyphClass* round = p.Set().fGlyphClasses.ForceByName("round");
    round->AddByClass(*p.Glyph("o"));
    round->AddByClass(*p.Glyph("c"));
    p.SetDeclaredData(round, p.fAt);
    TGlyphClass* tees = p.Set().fGlyphClasses.ForceByName("tees");
    tees->AddByClass(*p.Glyph("T"));
    tees->AddByClass(*p.Glyph("i"));
    p.SetDeclaredData(tees, p.fAt);
    auto& classes = static_cast<TGPOSPairLookupSub&>(*lookup->AddSubTable());
    TGPOSPair* first = pair(classes, caps, round, -20);
    EXPECT_FALSE(p.CheckPairOverlap(p.fAt, classes, *first));
    TGPOSPair* second = pair(classes, tees, round, -10);
    // The shared T gives a warning, yet the result is still false, as for the first pair.
    EXPECT_FALSE(p.CheckPairOverlap(p.fAt, classes, *second));
    auto& later = static_cast<TGPOSPairLookupSub&>(*lookup->AddSubTable());
    // Repeats the classes of second in a subtable placed after it; the expected text has one
    // unreachable warning for these two names.
    pair(later, tees, round, -30);
  });
  EXPECT_EQ(error, "");
  // The overlap line comes first because the grammar itself called that check; the other two come
  // from the passes after it.
  EXPECT_EQ(f.text,
            "[Warning] (2: 3): Class overlap detected in first of pair \"@tees\", \"@caps\"\n"
            "[Warning] (2: 3): Empty pair \"a\", \"b\"\n"
            "[Warning] (2: 3): One or more glyphs unreachable in pair \"@tees\", \"@round\"\n");
}

}  // namespace
}  // namespace vf
