/*
 * Builds a tree of items from the tokens of a source text, checking the notation on the way, and
 * starts the import of that tree into a font container. The readers call each other with the
 * walker's pivot on an opening token and return with it on the matching closing one; without an
 * item they check and store nothing. In a streamed text the dictionaries of the root's "glyphs"
 * list are read that second way and leave a span in fDeferred. Expand rebuilds their children from
 * such a span and fText, so it needs a finished ParseTree, and Collapse drops them again.
 */
#include "interchange/glyphsparser.h"

#include <algorithm>

#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/tagsettings.h"
#include "layout/glyphclass.h"

namespace vf {

namespace {

// A quoted text's value without its quotes.
std::string_view GlyphsUnquoted(std::string_view aText) {
  // The size check keeps the subtraction from wrapping round on texts of under two characters. The
  // result points into the token's text, so callers copy it before the walker moves on.
  return aText.size() >= 2 ? aText.substr(1, aText.size() - 2) : std::string_view();
}

}  // namespace

TGlyphsParser::TGlyphsParser(TTokenList<TGlyphsToken>* aTokens, TCompilerOutput<TGlyphsToken>* aOutput)
    : fTokens(aTokens),
      fOutput(aOutput),
      fErrors(std::make_unique<TParserErrorHandler<TGlyphsToken>>(aOutput)),
      fWalker(std::make_unique<TGlyphsTokenWalker>(aTokens, fErrors.get())),
      fRoot(std::make_unique<TGlyphsItem>(nullptr)) {}

// Setting fSource is what turns on the dropping of glyph dictionaries in ReadKeyValue and the
// keeping of the text in ParseTree; the constructor on a token list leaves it null.
TGlyphsParser::TGlyphsParser(TGlyphsTokenizer& aSource, TCompilerOutput<TGlyphsToken>* aOutput, int aBatch)
    : fTokens(nullptr),
      fOutput(aOutput),
      fErrors(std::make_unique<TParserErrorHandler<TGlyphsToken>>(aOutput)),
      fWalker(std::make_unique<TGlyphsTokenWalker>(aSource, fErrors.get(), aBatch)),
      fRoot(std::make_unique<TGlyphsItem>(nullptr)),
      fSource(&aSource) {}

TGlyphsParser::~TGlyphsParser() = default;

TFontContainer& TGlyphsParser::Font() const {
  if (!fFontContainer) RaiseError("No font to import into");
  return *fFontContainer;
}

bool TGlyphsParser::ParseFont(TFontContainer& aFontContainer) {
  fFontContainer = &aFontContainer;
  aFontContainer.BeginUpdate();
  try {
    aFontContainer.ClearAll();
    TGlobalMetrics blank;
    aFontContainer.GlobalMetrics().Assign(blank);
    fKernClasses = std::make_unique<TGlyphClassList>(&aFontContainer.GetFeatureSet());
    ParseRoot();
  } catch (...) {
    // The kerning classes are built on the container's feature set for this one import, so they go
    // before the update bracket closes, here as on the normal way out.
    fKernClasses.reset();
    aFontContainer.EndUpdate();
    throw;
  }
  fKernClasses.reset();
  aFontContainer.EndUpdate();
  return true;
}

void TGlyphsParser::ParseTree() {
  fRoot->Clear();
  // The map is keyed by item address. Entries surviving the tree could match a new item that
  // happens to get an old address.
  fDeferred.clear();
  fWalker->NextCheckEOF();
  fWalker->CheckPivotType(TGlyphsTokenType::ttCurlyBracketOpen, "{");
  ParseDictionary(*fRoot);
  // The text stays for reading the dropped dictionaries again.
  if (fSource) {
    // Once drained, the tokenizer has nothing left to read from the text taken away next. The
    // spans are offsets into that text, so it must stay unchanged as long as fDeferred is in use.
    fWalker->Drain();
    std::u16string text = fSource->TakeText();
    if (!fDeferred.empty()) fText = std::move(text);
  }
}

TGlyphsItem& TGlyphsParser::Expand(TGlyphsItem& aItem, bool aWithoutLayers) {
  const auto found = fDeferred.find(&aItem);
  // An item that still has children is returned as it is. After an Expand without layers, Collapse
  // must therefore come before an Expand that is to give them.
  if (found == fDeferred.end() || aItem.ChildCount() > 0) return aItem;
  const TGlyphsSpan& span = found->second;
  // Read again and again: the subtree is freed all together each time.
  aItem.OwnStore();
  if (!fPart) fPart = std::make_unique<TGlyphsTokenizer>();
  TGlyphsTokenizer& part = *fPart;
  if (aWithoutLayers && span.LayersEnd > span.LayersBegin) {
    // The glyph's text with its layers list emptied: the lines and columns
    // after it stay where they were.
    std::u16string text(fText, span.Begin, span.LayersBegin + 1 - span.Begin);
    if (span.LayersEndLine > span.LayersLine) {
      text.append(static_cast<size_t>(span.LayersEndLine - span.LayersLine), u'\n');
      text.append(static_cast<size_t>(std::max(span.LayersEndCol - 1, 0)), u' ');
    } else {
      text.append(static_cast<size_t>(std::max(span.LayersEndCol - span.LayersCol - 1, 0)), u' ');
    }
    text.append(fText, span.LayersEnd - 1, span.End - (span.LayersEnd - 1));
    part.BeginPart(text, 0, text.size(), span.Line, span.Col);
  } else {
    part.BeginPart(fText, span.Begin, span.End, span.Line, span.Col);
  }
  // BeginPart has to come before this, since the new walker and the restarted one both look for
  // their first tokens at once.
  if (fPartWalker) fPartWalker->Restart();
  else fPartWalker = std::make_unique<TGlyphsTokenWalker>(part, fErrors.get());
  std::unique_ptr<TGlyphsTokenWalker>& walker = fPartWalker;
  // The readers work on fWalker, so the part's walker takes its place while they run. Both ways
  // out swap back, or the main walker would stay parked in fPartWalker.
  std::swap(fWalker, walker);
  const int depth = fDepth;
  // The dictionary then runs at depth 3, as in the first reading, so the nesting cap falls at the
  // same place.
  fDepth = 2;  // the root and the list it stands in
  fWithoutLayers = aWithoutLayers ? &aItem : nullptr;
  try {
    fWalker->NextCheckEOF();
    fWalker->CheckPivotType(TGlyphsTokenType::ttCurlyBracketOpen, "{");
    ParseDictionary(aItem);
  } catch (...) {
    std::swap(fWalker, walker);
    fDepth = depth;
    fWithoutLayers = nullptr;
    // Half-read children would make the next Expand return them as complete.
    aItem.Clear();
    throw;
  }
  std::swap(fWalker, walker);
  fDepth = depth;
  fWithoutLayers = nullptr;
  return aItem;
}

void TGlyphsParser::Collapse(TGlyphsItem& aItem) {
  // Other items have no span to be read from again, so their children must stay.
  if (IsDeferred(aItem)) aItem.Clear();
}

void TGlyphsParser::ParseRoot() {
  ParseTree();
  Font().Tags().InitGlyphs();
  ImportFont();
}

void TGlyphsParser::UpdateProgress(int32_t aProgress) {
  // fLastProgress begins at -1, so a first report of 0 still gets through.
  if (aProgress == fLastProgress) return;
  fLastProgress = aProgress;
  if (OnUpdateProgress) OnUpdateProgress(this, "Parsing", aProgress);
}

void TGlyphsParser::CheckAbort() {
  if (OnCheckAbort) OnCheckAbort();
}

// --- the tree

namespace {

// One level of nesting for as long as it lives.
class TGlyphsNesting {
public:
  explicit TGlyphsNesting(int& aDepth) : fDepth(aDepth) { ++fDepth; }
  ~TGlyphsNesting() { --fDepth; }
  TGlyphsNesting(const TGlyphsNesting&) = delete;
  TGlyphsNesting& operator=(const TGlyphsNesting&) = delete;

private:
  int& fDepth;
};

}  // namespace

void TGlyphsParser::Nest() {
  // The caller has already counted its own level: depth 128 passes and 129 raises.
  if (fDepth > kMaxGlyphsNesting)
    fErrors->RaiseSyntaxError(fWalker->Pivot(), "Nesting deeper than %d levels", {kMaxGlyphsNesting});
}

void TGlyphsParser::ParseDictionary(TGlyphsItem& aItem) { ReadDictionary(&aItem); }

void TGlyphsParser::ParseKeyValue(TGlyphsItem& aItem, const TGlyphsToken& aKeyToken, std::string aKey) {
  ReadKeyValue(&aItem, aKeyToken, std::move(aKey));
}

void TGlyphsParser::ParseList(TGlyphsItem& aItem, bool aDefer) { ReadList(&aItem, aDefer); }

void TGlyphsParser::ReadDictionary(TGlyphsItem* aItem) {
  const TGlyphsNesting level(fDepth);
  Nest();
  for (;;) {
    fWalker->NextCheckEOF();
    const TGlyphsToken& token = *fWalker->Pivot();
    switch (token.TokenType()) {
      case TGlyphsTokenType::ttCurlyBracketClose:
        return;
      case TGlyphsTokenType::ttIdentifier:
        ReadKeyValue(aItem, token, aItem ? std::string(token.Text()) : std::string());
        break;
      case TGlyphsTokenType::ttQuotedText:
        ReadKeyValue(aItem, token, aItem ? std::string(GlyphsUnquoted(token.Text())) : std::string());
        break;
      default:
        fErrors->RaiseUnExpectError(&token);
    }
  }
}

void TGlyphsParser::ReadKeyValue(TGlyphsItem* aItem, const TGlyphsToken& aKeyToken, std::string aKey) {
  // The key token goes with the next steps: the child takes its position
  // now, and the check below its text.
  TGlyphsItem* child = aItem ? &aItem->AddChild(std::move(aKey), &aKeyToken) : nullptr;
  // The depth test keeps a "layers" key deeper inside the glyph from being taken for the glyph's
  // own. A quoted key has its quotes in the token's text and does not match; Expand then finds no
  // span and relies on the key comparison below to leave the list out.
  const bool layersKey = !aItem && fRecording && fDepth == fRecordDepth && aKeyToken.Text() == "layers";
  // A glyph read for its own keys only: its layers are checked, not kept.
  if (child && aItem == fWithoutLayers && child->Key() == "layers") child = nullptr;
  fWalker->NextCheckEOF();
  fWalker->CheckPivotType(TGlyphsTokenType::ttEqual, "=");
  fWalker->NextCheckEOF();
  const TGlyphsToken& value = *fWalker->Pivot();
  switch (value.TokenType()) {
    case TGlyphsTokenType::ttCurlyBracketOpen:
      ReadDictionary(child);
      break;
    case TGlyphsTokenType::ttParenthesisOpen:
      if (layersKey) {
        // Where a checked glyph's layers stand, to leave them out later.
        TGlyphsSpan& span = *fRecording;
        span.LayersBegin = value.Offset();
        span.LayersLine = value.Line();
        span.LayersCol = static_cast<int32_t>(value.Col());
        ReadList(nullptr);
        // ReadList returns with the pivot on the ')', and one past its offset ends the span. The
        // details of the '(' were taken before the call because its token may be freed while the
        // list is read.
        const TGlyphsToken& close = *fWalker->Pivot();
        span.LayersEnd = close.Offset() + 1;
        span.LayersEndLine = close.Line();
        span.LayersEndCol = static_cast<int32_t>(close.Col());
        break;
      }
      // The comparison with the root guards the use of child: in a mere syntax check both aItem
      // and child are null.
      ReadList(child, fSource && aItem == fRoot.get() && child->Key() == "glyphs");
      break;
    case TGlyphsTokenType::ttLesserThan:
      SkipData();
      break;
    case TGlyphsTokenType::ttIdentifier:
      if (child) child->SetValue(std::string(value.Text()));
      break;
    case TGlyphsTokenType::ttQuotedText:
      if (child) child->SetValue(std::string(GlyphsUnquoted(value.Text())));
      break;
    default:
      fErrors->RaiseUnExpectError(&value);
  }
  fWalker->NextCheckEOF();
  fWalker->CheckPivotType(TGlyphsTokenType::ttSemicolon, ";");
}

void TGlyphsParser::ReadList(TGlyphsItem* aItem, bool aDefer) {
  const TGlyphsNesting level(fDepth);
  Nest();
  fWalker->NextCheckEOF();
  for (;;) {
    const TGlyphsToken& token = *fWalker->Pivot();
    // The kind is copied because reading a nested element can free the token, while the test after
    // the element still needs it.
    const TGlyphsTokenType kind = token.TokenType();
    switch (kind) {
      case TGlyphsTokenType::ttParenthesisClose:
        return;
      case TGlyphsTokenType::ttCurlyBracketOpen: {
        TGlyphsItem* element = aItem ? &aItem->AddChild(std::string(), &token) : nullptr;
        if (aDefer) {
          // Checked now, kept as its place in the text.
          TGlyphsSpan span{token.Offset(), 0, token.Line(), static_cast<int32_t>(token.Col())};
          TGlyphsScannedDictionary scanned;
          // At depth 2, with the root and the list open, 126 levels remain, which are depths 3 to
          // 128. When the scan declines, the tokens read the same text and raise any error at its
          // place.
          if (fWalker->SkipDictionary(kMaxGlyphsNesting - fDepth, scanned)) {
            // Plain as the text shows it: no tokens needed until its '}'.
            fWalker->NextCheckEOF();
            fWalker->CheckPivotType(TGlyphsTokenType::ttCurlyBracketClose, "}");
            span.LayersBegin = scanned.LayersBegin;
            span.LayersEnd = scanned.LayersEnd;
            span.LayersLine = scanned.LayersLine;
            span.LayersCol = scanned.LayersCol;
            span.LayersEndLine = scanned.LayersEndLine;
            span.LayersEndCol = scanned.LayersEndCol;
          } else {
            // fRecording points to a local span, so it is reset on an exception too. The recorded
            // depth is one more because ReadDictionary counts its own level first.
            fRecording = &span;
            fRecordDepth = fDepth + 1;
            try {
              ReadDictionary(nullptr);
            } catch (...) {
              fRecording = nullptr;
              throw;
            }
            fRecording = nullptr;
          }
          // Both branches end with the pivot on the closing '}'.
          span.End = fWalker->Pivot()->Offset() + 1;
          fDeferred[element] = span;
        } else {
          ReadDictionary(element);
        }
        break;
      }
      case TGlyphsTokenType::ttParenthesisOpen:
        ReadList(aItem ? &aItem->AddChild(std::string(), &token) : nullptr);
        break;
      case TGlyphsTokenType::ttIdentifier:
        if (aItem) aItem->AddChild(std::string(), &token).SetValue(std::string(token.Text()));
        break;
      case TGlyphsTokenType::ttQuotedText:
        if (aItem) aItem->AddChild(std::string(), &token).SetValue(std::string(GlyphsUnquoted(token.Text())));
        break;
      default:
        fErrors->RaiseUnExpectError(&token);
    }
    // After an element: the end, a comma, or an element of the same kind.
    fWalker->NextCheckEOF();
    const TGlyphsToken& after = *fWalker->Pivot();
    const TGlyphsTokenType next = after.TokenType();
    if (next == TGlyphsTokenType::ttParenthesisClose) return;
    if (next == TGlyphsTokenType::ttComma) {
      fWalker->NextCheckEOF();
      continue;
    }
    // A following element of the same kind is already the pivot, so the loop goes on without a
    // step. (a b) and (a, "b",) pass, while (a "b") raises at "b".
    if (next != kind) fErrors->RaiseUnExpectError(&after);
  }
}

// Ends with the pivot on the '>', so that ReadKeyValue can step to the ';' as after other values.
void TGlyphsParser::SkipData() {
  fWalker->NextCheckEOF();
  const TGlyphsToken& token = *fWalker->Pivot();
  if (token.TokenType() == TGlyphsTokenType::ttGreaterThan) return;
  if (token.TokenType() != TGlyphsTokenType::ttIdentifier) fErrors->RaiseUnExpectError(&token);
  fWalker->NextCheckEOF();
  fWalker->CheckPivotType(TGlyphsTokenType::ttGreaterThan, ">");
}

}  // namespace vf
