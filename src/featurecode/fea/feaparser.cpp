/*
 * Turns FEA tokens into a feature set or a single lookup, and holds the document loop together
 * with the language system, include and anonymous block statements. The two entry points share one
 * walker, whose pivot is the current token. ParseStatement looks at the pivot, picks a reader by
 * keyword, and expects that reader to leave the pivot on the statement's last token. An include
 * splices its file's tokens into the same stream, so the loop reads them like the rest. Problems
 * go through the shared error object: warnings and hints let the parse go on, while syntax errors
 * end it.
 */
#include "featurecode/fea/feaparser.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "fontdata/opentypetags.h"
#include "foundation/codepointnotation.h"
#include "foundation/serialization.h"
#include "foundation/textconv.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace fs = std::filesystem;

// The base is constructed first because the walker borrows its error object. The provider receives
// a reference to this parser while it is still being built.
TFEAParser::TFEAParser(TTokenList<TFEAToken>* aTokens, TCompilerOutput<TFEAToken>* aOutput)
    : TAbstractOTLFParser<TFEAToken>(aTokens, aOutput),
      fWalker(aTokens, fErrors.get()),
      fProvider(std::make_unique<TFeatureLookupProvider>(*this)) {
  // The keys the table blocks stage under, with their undo forms.
  RegisterFEATableValueFields();
}

TFEAParser::~TFEAParser() = default;

void TFEAParser::SetFontContainer(TFontContainer* aFontContainer) {
  fFontContainer = aFontContainer;
  // Without a font there is nothing to store table values in, so this flag is derived here and has
  // to change together with the pointer.
  fIgnoreTables = aFontContainer == nullptr;
}

// Null, an already kept token and a token of a fully loaded list come back unchanged. Otherwise
// the last copy is remembered, so a statement that keeps the same token several times gets one
// copy, not several. The text is copied into the list's kept storage as well.
TFEAToken* TFEAParser::KeepToken(TFEAToken* aToken) {
  if (!aToken || aToken->HasMark(TAbstractToken::kKeptMark) || !fTokens->Streaming()) return aToken;
  if (aToken == fKeptFrom) return fKept;
  TFEAToken* copy = fTokens->NewKeptToken(aToken->Line(), aToken->Col());
  copy->CopyFrom(*aToken, fTokens->KeepKeptText(aToken->Text()));
  fKeptFrom = aToken;
  fKept = copy;
  return copy;
}

void TFEAParser::ReleaseTokens() {
  if (!fTokens->Streaming()) return;
  fWalker.ReleaseBehind();
  fKeptFrom = nullptr;
  fKept = nullptr;
}

void TFEAParser::TagNotice(const TFEAToken* aToken, const std::string& aMessage) const {
  if (fOptions.Contains(TOTLFCompilerOption::loUnknownTagIsHint)) fErrors->RaiseHint(aToken, aMessage);
  else fErrors->RaiseWarning(aToken, aMessage);
}

// --- the document

bool TFEAParser::DoParseFeatureSet(TTokenList<TFEAToken>*, TOpenTypeFeatureSet*) {
  ClearPairTokens();
  // Steps onto the first token, as ParseStatement expects the pivot to be there already.
  if (!fWalker.Next()) return false;  // nothing but the end of the data
  while (Pivot()->TokenType() != TFEATokenType::ttEndOfData) {
    ParseStatement();
    CheckAbort();
    UpdateProgress(fWalker.GetProgress());
    // Runs while the pivot is still on the finished statement's last token, and before Next. A
    // token pointer that a statement stores for later must have come through KeepToken, or it
    // dangles from here on when the list is streaming.
    ReleaseTokens();
    fWalker.Next();
  }
  // Done after the loop, when the statements of the whole document have been read, so features
  // that stand below the aalt block are there too.
  AssembleAalt();
  // Classes left without glyphs (only unknown glyphs, under the option that
  // makes them warnings) are no part of the result; the rules that use them
  // (a kerning pair of such a class) go first, so that none points to a
  // deleted class.
  fFeatureSet->fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.RemoveInvalidItems(); });
  fFeatureSet->fGlyphClasses.DeleteIf([](const TGlyphClass& aClass) { return aClass.Count() == 0; });
  return true;
}

bool TFEAParser::DoParseLookup(TTokenList<TFEAToken>*, TAbstractFeatureSetLookup*& aLookup) {
  ClearPairTokens();
  // Puts the pivot on the keyword itself, where ParseLookupBlock expects it to start.
  fWalker.NextExpectKeyword(TFEAKeyword::kwlookup);
  // The lookup built so far is handed back also when an error stops the
  // parse.
  struct THandBack {
    TFEAParser& parser;
    TAbstractFeatureSetLookup*& lookup;
    // The destructor also runs while an exception unwinds. When no lookup was made, the caller's
    // variable keeps the value it had.
    ~THandBack() {
      if (parser.fLookup) lookup = parser.fLookup;
    }
  } handBack{*this, aLookup};
  ParseLookupBlock();
  if (!fLookup) Error("Failed to recompile the lookup");
  // The block ends on its own last token, so one more step must reach the end of the data. A
  // second block is an error here, yet the first lookup is still handed back by the guard above.
  fWalker.Next();
  if (!PivotIs(TFEATokenType::ttEndOfData)) Error("Only 1 lookup may be defined");
  return true;
}

void TFEAParser::ParseStatement() {
  TFEAToken* token = Pivot();
  if (token->TokenType() == TFEATokenType::ttAt) {
    ParseGlyphClassDefinition();
    return;
  }
  // Unexpected does not return, so below this point the token is known to carry a keyword.
  if (token->TokenType() != TFEATokenType::ttKeyword) Unexpected();
  const TFEAKeyword keyword = token->Keyword();
  switch (keyword) {
    case TFEAKeyword::kwanon:
    case TFEAKeyword::kwanonymous: ParseAnonymousBlock(); break;
    case TFEAKeyword::kwinclude: ParseInclude(); break;
    case TFEAKeyword::kwlanguagesystem: ParseLanguageSystem(); break;
    case TFEAKeyword::kwmarkClass: ParseMarkClass(); break;
    case TFEAKeyword::kwanchorDef: ParseAnchorDef(); break;
    case TFEAKeyword::kwfeature: ParseFeatureBlock(); break;
    case TFEAKeyword::kwlocationDef: ParseLocationDef(); break;
    case TFEAKeyword::kwlookup: ParseLookupBlock(); break;
    case TFEAKeyword::kwvalueRecordDef: ParseValueRecordDef(); break;
    case TFEAKeyword::kwconditionset: ParseConditionSet(); break;
    case TFEAKeyword::kwtable: ParseTable(); break;
    case TFEAKeyword::kwvariation: ParseVariation(); break;
    default: Unexpected();
  }
  // Recorded only once the statement has been read without an error. ParseLanguageSystem asks this
  // set whether a feature block came before it. Glyph class definitions return earlier and leave
  // no entry.
  fProcessedKeywords.Include(keyword);
}

// --- languagesystem, script, language

uint32_t TFEAParser::ReadScriptTag() {
  fWalker.NextExpectTag("script");
  TFEAToken* token = Pivot();
  const std::string text(token->Text());
  if (text == "dflt") Error("\"dflt\" is not a valid script tag; use \"DFLT\" instead");
  uint32_t tag = 0;
  if (!TryTagFromText(text, tag)) Error(Format("\"%s\" is not a valid <script tag> identifier", {text}));
  // An unknown tag is only reported; it is still returned and used.
  if (!IsKnownScriptTag(tag)) TagNotice(token, Format("\"%s\" is not a known script tag", {text}));
  return tag;
}

uint32_t TFEAParser::ReadLanguageTag() {
  fWalker.NextExpectTag("language");
  TFEAToken* token = Pivot();
  const std::string text(token->Text());
  if (text == "DFLT") Error("\"DFLT\" is not a valid language tag; use \"dflt\" instead");
  uint32_t tag = 0;
  if (!TryTagFromText(text, tag)) Error(Format("\"%s\" is not a valid <language tag> identifier", {text}));
  // The default language gets its own constant instead of the tag made from its letters, and
  // returns before the known-tag test so that it causes no notice. ParseLanguage makes the same
  // substitution at its end.
  if (text == "dflt") return DefaultLanguageSystemTag;
  if (!IsKnownLanguageTag(tag)) TagNotice(token, Format("\"%s\" is not a known language tag", {text}));
  return tag;
}

void TFEAParser::ParseLanguageSystem() {
  TFEAToken* keyword = Pivot();
  if (fProcessedKeywords.Contains(TFEAKeyword::kwfeature))
    Error(Format("\"%s\" must be defined before feature blocks", {keyword->Text()}));
  const uint32_t scriptTag = ReadScriptTag();
  // Copied now, as reading the language tag moves the pivot on; the text is needed for the
  // duplicate warning.
  const std::string scriptText(Pivot()->Text());
  const uint32_t languageTag = ReadLanguageTag();
  const std::string languageText(Pivot()->Text());
  RegisterLanguageSystem(keyword, scriptTag, languageTag, scriptText, languageText);
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

void TFEAParser::RegisterLanguageSystem(TFEAToken* aToken, uint32_t aScriptTag, uint32_t aLanguageTag,
                                        const std::string& aScriptText, const std::string& aLanguageText) {
  // Statements for one script share one script object. After "latn dflt", the statement "latn TRK
  // " finds latn and adds only the language.
  TOpenTypeFeatureScript* script = fFeatureSet->fScripts.FindByTag(aScriptTag);
  if (!script) script = fFeatureSet->AddScript(aScriptTag);
  if (script->ContainsLanguage(aLanguageTag)) {
    fErrors->RaiseWarning(aToken, "Duplicate declaration of language system \"%s %s\"", {aScriptText, aLanguageText});
    return;
  }
  TOpenTypeFeatureLanguage* language = fFeatureSet->AddLanguage(*script, aLanguageTag);
  // Duplicates have returned above, so each system is listed once, in the order of declaration.
  // ParseLanguage relies on that order when it takes the first entry as its fallback script.
  fLanguageSystems.fItems.push_back(language);
  SetDeclaredData(language, aToken);
}

void TFEAParser::ClearActiveFlags() {
  fActiveFlags = 0;
  fActiveAttachClass = nullptr;
  fActiveFilterClass = nullptr;
}

// With both targets cleared, the next rule has no lookup to join and must prepare a new one.
// Clearing drops the block label too, which is why ParseScript and ParseLanguage save it before
// the call and put it back after.
void TFEAParser::ForgetActiveLookups() {
  fActiveLookup.Clear();
  fHelperLookup.Clear();
}

void TFEAParser::ParseScript() {
  TFEAToken* keyword = Pivot();
  ClearActiveFlags();
  // A script statement inside a named lookup block keeps the block's label
  // for the lookups that follow.
  TFEAToken* label = fActiveLookup.fLookupToken;
  const std::string labelText = fActiveLookup.fLookupLabel;
  ForgetActiveLookups();
  fActiveLookup.fLookupToken = label;
  fActiveLookup.fLookupLabel = labelText;
  const uint32_t tag = ReadScriptTag();
  fProvider->SetActiveScript(keyword, tag);
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

// Differs from ParseScript in that it does not itself clear the lookup flags, so a lookupflag
// given before a language statement is not reset here.
void TFEAParser::ParseLanguage() {
  TFEAToken* keyword = Pivot();
  TFEAToken* label = fActiveLookup.fLookupToken;
  const std::string labelText = fActiveLookup.fLookupLabel;
  ForgetActiveLookups();
  fActiveLookup.fLookupToken = label;
  fActiveLookup.fLookupLabel = labelText;
  // A variation block declares no language systems to fall back on.
  if (!fProvider->ActiveScript() && fInVariation)
    Error("A language statement in a variation block needs a script statement before it");
  if (!fProvider->ActiveScript()) {
    // Must come before the call to front below, which is undefined on an empty list.
    if (fLanguageSystems.fItems.empty()) Error("No script statement found and no language systems defined");
    const TOpenTypeFeatureScript* first = fLanguageSystems.fItems.front()->fParent->fParent;
    fErrors->RaiseWarning(keyword, "No script statement found, so use first script from defined language systems \"%s\"",
                          {ScriptTagToTrimmedString(first->fTag)});
    fProvider->SetActiveScript(keyword, first->fTag);
  }
  fWalker.NextExpectType(TFEATokenType::ttIdentifier, "<language tag>");
  const std::string text(Pivot()->Text());
  if (!IsValidFEAIdentifier(text)) Error(Format("\"%s\" is not a valid language name", {ShortTokenText(text)}));
  uint32_t tag = 0;
  if (!TryTagFromText(text, tag)) Error(Format("\"%s\" is not a valid <language tag> identifier", {text}));
  if (text != "dflt" && !IsKnownLanguageTag(tag)) TagNotice(Pivot(), Format("\"%s\" is not a known language tag", {text}));
  // The default is to include, and the last keyword wins: "exclude_dflt include_dflt" ends with
  // true.
  bool include = true;
  for (Advance(); !PivotIs(TFEATokenType::ttSemicolon); Advance()) {
    if (PivotIs(TFEATokenType::ttKeyword)) {
      // A continue in a case continues the for loop and so advances to the next token. The break
      // of the default case leaves only the switch and falls through to Unexpected.
      switch (Pivot()->Keyword()) {
        case TFEAKeyword::kwinclude_dflt: include = true; continue;
        case TFEAKeyword::kwexclude_dflt: include = false; continue;
        case TFEAKeyword::kwincludeDFLT:
        case TFEAKeyword::kwexcludeDFLT:
          fErrors->RaiseWarning(Pivot(), std::string("Use of includeDFLT and excludeDFLT keywords has been deprecated; it "
                                                     "will work, but please use \"include_dflt\" and \"exclude_dflt\" "
                                                     "instead"));
          include = Pivot()->Keyword() == TFEAKeyword::kwincludeDFLT;
          continue;
        case TFEAKeyword::kwrequired:
          fErrors->RaiseWarning(Pivot(), std::string("The keyword required is currently not implemented"));
          continue;
        default: break;
      }
    }
    Unexpected();
  }
  // Reached only after the ";" was found, so a malformed statement does not switch the active
  // language.
  fProvider->SetActiveLanguage(keyword, text == "dflt" ? DefaultLanguageSystemTag : tag, include);
}

// --- include files

std::string TFEAParser::ResolveInclude(const std::string& aName, const TFEASource* aFrom) const {
  // With an error code, a path that cannot be examined counts as not found instead of throwing,
  // and the next candidate is tried.
  std::error_code ec;
  auto exists = [&](const fs::path& aPath) { return fs::exists(aPath, ec); };
  const fs::path name(aName);
  // The folder of the including file first, then the compiler's path.
  if (aFrom && !aFrom->fFolder.empty()) {
    // Joining with an absolute name yields that name alone, so an absolute include is already
    // settled by this first candidate if the file exists.
    const fs::path here = fs::path(aFrom->fFolder) / name;
    if (exists(here)) return here.lexically_normal().string();
  }
  // Here the path is taken as a folder. Given "/src/main.fea" and the name "kern.fea", this tries
  // "/src/main.fea/kern.fea", which fails when main.fea is a file; the step below then cuts after
  // the last slash and tries "/src/kern.fea".
  const fs::path base = fFEAPath.empty() ? fs::current_path(ec) : fs::path(fFEAPath);
  const fs::path full = fs::absolute(base / name, ec).lexically_normal();
  if (exists(full)) return full.string();
  // The folder part of the path: its parent when it names a folder without
  // a trailing separator.
  const size_t slash = fFEAPath.find_last_of('/');
  const fs::path folder = slash == std::string::npos ? fs::current_path(ec) : fs::path(fFEAPath.substr(0, slash + 1));
  const fs::path second = fs::absolute(folder / name, ec).lexically_normal();
  if (exists(second)) return second.string();
  fErrors->RaiseInternalError("include file not found: %s", {second.string()});
}

std::string TFEAParser::ReadIncludeText(const std::string& aPath, const TFEASource* aFrom, TFEAToken* aToken) {
  // The main text counts as depth 0 and each included file is one deeper than its includer. With
  // the limit of 32, a file at depth 31 may still include another, and one at depth 32 may not.
  const int depth = aFrom ? aFrom->fDepth : 0;
  if (depth >= cMaxFEAIncludeDepth)
    fErrors->RaiseSyntaxError(aToken, "Include files nested too deeply (more than %d levels): %s",
                              {cMaxFEAIncludeDepth, aPath});
  // Walks only the chain of open files, so including the same file twice in a row is allowed. The
  // comparison works on the canonical paths that ParseInclude stores, so a different spelling of a
  // path does not hide a cycle.
  for (const TFEASource* open = aFrom; open; open = open->fParent)
    if (!open->fPath.empty() && open->fPath == aPath)
      fErrors->RaiseSyntaxError(aToken, "Include file includes itself: %s", {aPath});
  struct stat info {};
  if (::stat(aPath.c_str(), &info) != 0)
    fErrors->RaiseSyntaxError(aToken, "Cannot read include file %s: %s", {aPath, std::generic_category().message(errno)});
  // A pipe or device has no meaningful size to hold against the limit, and reading one could block
  // or never end.
  if (!S_ISREG(info.st_mode)) fErrors->RaiseSyntaxError(aToken, "Include file is not a regular file: %s", {aPath});
  const int64_t size = info.st_size;
  // The smaller of the limit for one file and what is left of the total. With 1,000 bytes of
  // source and 67,000,000 bytes included so far, 67,108,864 + 2,000 - 67,000,000 leaves 110,864
  // bytes.
  const int64_t allowed = std::min<int64_t>(cMaxFEAIncludeSize, cMaxFEAIncludeSize + 2 * fSourceSize - fIncludedBytes);
  if (size > allowed)
    fErrors->RaiseSyntaxError(aToken, "Include file too large: %s (%d bytes; at most %d)",
                              {aPath, size, std::max<int64_t>(allowed, 0)});
  // Counted for each include statement, so a file included twice is charged twice.
  fIncludedBytes += size;
  TStringList lines;
  try {
    LoadStringListUTF8(lines, aPath);
  } catch (const std::exception& e) {
    fErrors->RaiseSyntaxError(aToken, "Cannot read include file %s: %s", {aPath, std::string(e.what())});
  }
  std::string text;
  text.reserve(static_cast<size_t>(size));
  // Each line gets a line feed, the last one too, so a file that lacks a final line end gains one.
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return text;
}

void TFEAParser::ParseInclude() {
  TFEAToken* keyword = Pivot();
  fWalker.NextExpectType(TFEATokenType::ttParenthesisOpen);
  std::string name;
  // The name may be spread over several tokens, whose texts are joined up to the ")". Advance
  // raises an error at the end of the data, so a missing ")" cannot loop forever.
  for (Advance(); !PivotIs(TFEATokenType::ttParenthesisClose); Advance()) {
    name += Pivot()->Text();
    if (name.size() > 4096) Error("Include file name too long");
  }
  // Lets paths written with backslashes resolve through the same "/" handling.
  for (char& c : name)
    if (c == '\\') c = '/';
  if (!fFollowIncludes) fErrors->RaiseSyntaxError(keyword, "Include files are not read here: %s", {ShortTokenText(name)});
  const TFEASource* from = keyword->Source();
  const std::string path = ResolveInclude(name, from);
  fErrors->RaiseHint(keyword, "processing include file: %s", {path});
  if (!fWalker.NextIfType(TFEATokenType::ttSemicolon))
    fErrors->RaiseWarning(keyword, std::string("An include file reference must end with \";\". Some programs may not "
                                               "accept this syntax."));
  std::error_code ec;
  // Links and ".." are resolved so that one file has one key for the cycle test. If that fails,
  // the resolved path serves as the key unchanged.
  fs::path canonical = fs::weakly_canonical(path, ec);
  const std::string key = ec ? path : canonical.string();
  const std::string text = ReadIncludeText(key, from, keyword);
  auto source = std::make_unique<TFEASource>();
  source->fPath = key;
  // Taken from the canonical path: when the file was reached through a link, its own includes are
  // looked up beside the link's target.
  source->fFolder = fs::path(key).parent_path().string();
  source->fParent = from;
  source->fDepth = (from ? from->fDepth : 0) + 1;
  const TFEASource* included = source.get();
  // The parser owns the source from here on, because tokens hold plain pointers to it. It is
  // stored before tokenizing, and moving the unique_ptr leaves the object at the address taken
  // above.
  fSources.push_back(std::move(source));
  TTokenList<TFEAToken> tokens;
  try {
    TFEATokenizer(false).Tokenize(text, tokens);
  } catch (const ETokenizerException& e) {
    // Located inside the include file.
    TFEAToken at(e.fLine, static_cast<uint32_t>(e.fCol));
    at.SetSource(included);
    // Falls back to the include keyword as the location when the tokenizer gave no line.
    fErrors->RaiseSyntaxError(e.fLine > 0 ? &at : keyword, e.fReason.empty() ? std::string(e.what()) : e.fReason);
  }
  // Left in, it would stop the document loop at the end of the included file and drop the rest of
  // the including text.
  delete tokens.Last();  // its end-of-data token
  for (TFEAToken* token = tokens.First(); token; token = static_cast<TFEAToken*>(token->Next()))
    token->SetSource(included);
  // Nothing of the file is parsed here. The caller's loop meets its tokens next, and an include
  // inside it is handled when its keyword is reached, with this source as its parent.
  fWalker.InsertTokens(tokens);
}

// --- anonymous blocks

void TFEAParser::ParseAnonymousBlock() {
  fWalker.NextExpectType(TFEATokenType::ttIdentifier, "<tag>");
  const std::string tag(Pivot()->Text());
  if (!IsValidFEAIdentifier(tag)) Error(Format("\"%s\" is not a valid tag", {ShortTokenText(tag)}));
  fErrors->RaiseWarning(Pivot(), "Anonymous tagged blocks not supported; ignoring \"%s\"", {tag});
  SkipBlock(tag);
}

// The body may hold any text, so braces are not counted as nested. Only "}", the tag and ";" on
// one line end the block: skipping "foo" passes over "} bar;" and stops at "} foo;". If that end
// never comes, Advance raises the end-of-data error.
void TFEAParser::SkipBlock(const std::string& aTag) {
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  for (;;) {
    Advance();
    if (!PivotIs(TFEATokenType::ttCurlyBracketClose)) continue;
    const TFEAToken* close = Pivot();
    const TFEAToken* tag = PeekToken();
    if (!tag || tag->Line() != close->Line() || tag->Source() != close->Source() || tag->Text() != aTag) continue;
    const TFEAToken* end = fWalker.TokenAfter(tag);
    if (!end || end->TokenType() != TFEATokenType::ttSemicolon || end->Line() != close->Line() ||
        end->Source() != close->Source())
      continue;
    // Two steps, from "}" over the tag onto ";", so that the statement ends on its last token.
    Advance();
    Advance();
    return;
  }
}

// --- checks after the statements

void TFEAParser::FinalChecks() {
  // The reference token stays null until something uses the definition. These declaration tokens
  // are read after all statements are done, so they have to be kept copies when the list is
  // streaming.
  for (const auto& def : fAnchorDefs.Items())
    if (!def->fRefToken) Unreferenced(def->fDeclToken, Format("Unreferenced named anchor \"%s\"", {def->Name}));
  for (const auto& def : fValueRecordDefs.Items())
    if (!def->fRefToken)
      Unreferenced(def->fDeclToken, Format("Unreferenced named value record \"%s\"", {def->Name}));
}

}  // namespace vf
