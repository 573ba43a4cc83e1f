/*
 * Turns text, smart texts and single glyphs into glyph records, runs the shaping over them and
 * gives the result back as text, drawing data or trace messages. Characters and glyphs end in the
 * five-argument AddGlyph, which decides whether a record joins the last segment or opens a new
 * one, so the order of adding determines the segments. A character the font has no glyph for gets
 * glyph 0. Prepare belongs between adding and Shape: it settles common scripts and starts the
 * clock that OutOfTime reads. AddString and AddText keep fTextIndex at the character being added,
 * and ToHarfBuzzText prints it as the cluster.
 */
#include "layout/glyphrun.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

// Only the glyph's declaration is used (fields and the pointer conversion).
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "fontdata/opentypetags.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/smarttext.h"
#include "foundation/textconv.h"
#include "foundation/unicodereferencedata.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "layout/unicodescripts.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {

constexpr uint32_t cScriptLatin = OTTag("latn");
constexpr uint32_t cScriptArabic = OTTag("arab");

// Only these classes can set a segment's direction against a neutral one in AddGlyph. The digits 0
// to 9 pass too, because AddGlyph rewrites their class to bcLeftToRight first.
bool IsStrong(TBidiClass aClass) {
  return aClass == TBidiClass::bcLeftToRight || aClass == TBidiClass::bcRightToLeft ||
         aClass == TBidiClass::bcArabicLetter;
}

// A UTF-8 text as code points (a malformed sequence as U+FFFD).
struct TDecodedText {
  std::u32string Chars;
};

TDecodedText Decode(std::string_view aText) {
  TDecodedText d;
  // The byte count is an upper bound for the code points, so the string never grows while
  // decoding.
  d.Chars.reserve(aText.size());
  size_t i = 0;
  while (i < aText.size()) d.Chars.push_back(DecodeUtf8(aText, i));
  return d;
}

}  // namespace

// aFont is a plain pointer the run does not own, so it must outlive the run. It may be null:
// characters then find no glyph and add no record.
TGlyphRun::TGlyphRun(ILayoutFont* aFont) : fFont(aFont), fDebugRoot(std::make_unique<TOTLFDebugRoot>(this)) {
  Reset();
}

// The cache starts with script 0 and the answer false, so script 0 is answered without a search.
bool TGlyphRun::RightToLeftScript(uint32_t aScript) {
  if (aScript != fTestedScript) {
    fTestedScript = aScript;
    fTestedScriptRightToLeft = IsRightToLeftScript(aScript);
  }
  return fTestedScriptRightToLeft;
}

TGlyphRun::~TGlyphRun() {
  // Segments first: their records point into the trace.
  fSegments.clear();
}

// The fixed seed makes random choices repeat for the same text, and node numbers restart at 0 so
// that a break point index means the same node in the next shaping. A caller's fDefaultScript is
// overwritten here, so it has to be set after ClearAndInit and before Prepare.
void TGlyphRun::Reset() {
  fRandom.seed(123);
  fDefaultScript = cScriptLatin;
  fLastInternalIndex = 0;
  fLineCount = 0;
  fTextIndex = -1;
  fReserveHint = 0;
  fStoppedOutOfTime = false;
}

void TGlyphRun::ClearAndInit(bool aEnableBreakPoint) {
  fEnableBreakPoint = aEnableBreakPoint;
  fMissingChars.clear();
  // The segments go before the trace is cleared, for the reason given in the destructor.
  // fBreakPointIndex keeps its value.
  fSegments.clear();
  fDebugRoot->Clear();
  Reset();
}

// The pointers are borrowed: the segments own the records, so the list is good only while those
// segments live and keep them. The first pass counts so that the second needs no reallocation.
std::vector<TGlyphPositioning*> TGlyphRun::Records() const {
  std::vector<TGlyphPositioning*> records;
  size_t n = 0;
  for (const auto& s : fSegments) n += static_cast<size_t>(s->Count());
  records.reserve(n);
  for (const auto& s : fSegments)
    for (int i = 0; i < s->Count(); ++i) records.push_back(s->Items(i));
  return records;
}

std::vector<std::unique_ptr<TScriptSegment>> TGlyphRun::TakeSegments() {
  std::vector<std::unique_ptr<TScriptSegment>> segments = std::move(fSegments);
  // A moved-from vector has no guaranteed content, so clear makes the run certainly empty.
  fSegments.clear();
  return segments;
}

// A segment is accepted only if its fRoot is this run, and a bad index throws from at(). Both
// checks come before the swap, so a failed call leaves the run's segments unchanged.
std::unique_ptr<TScriptSegment> TGlyphRun::ReplaceSegment(int aIndex, std::unique_ptr<TScriptSegment> aSegment) {
  if (!aSegment || aSegment->fRoot != this) throw std::invalid_argument("TGlyphRun: not a segment of this run");
  std::unique_ptr<TScriptSegment>& slot = fSegments.at(static_cast<size_t>(aIndex));
  std::swap(slot, aSegment);
  return aSegment;
}

// The result is still nullptr when neither the caller nor the font gives a layer.
const TBaseLayer* TGlyphRun::LayerOf(const TBaseLayer* aLayer) const {
  if (aLayer) return aLayer;
  return fFont ? fFont->CurrentLayer() : nullptr;
}

TScriptSegment* TGlyphRun::NewSegment(const TBaseLayer* aLayer, TBidiClass aBidiClass, uint32_t aScript) {
  fSegments.push_back(std::make_unique<TScriptSegment>(this, aLayer, aBidiClass, aScript));
  // The hint is used up by the first segment made; later segments of the same text reserve
  // nothing.
  if (fReserveHint > 0) {
    fSegments.back()->Reserve(static_cast<int>(fReserveHint));
    fReserveHint = 0;
  }
  return fSegments.back().get();
}

// Negative values stand for "no code point" and are ignored. Each code point is kept once, in the
// order first met.
void TGlyphRun::AddMissing(int32_t aCodePoint) {
  if (aCodePoint < 0) return;
  if (std::find(fMissingChars.begin(), fMissingChars.end(), aCodePoint) == fMissingChars.end())
    fMissingChars.push_back(aCodePoint);
}

// The record holds glyph 0 but keeps aCodePoint, so the original character is not lost, and it is
// closed to GSUB. Without a font or a glyph 0 nothing is added and the caller gets nullptr.
TGlyphPositioning* TGlyphRun::AddFallback(TSmartChar* aSmartChar, const TBaseLayer* aLayer, int32_t aCodePoint) {
  TGlyphContainer* notdef = fFont ? fFont->Glyph(0) : nullptr;
  if (!notdef) return nullptr;
  return AddGlyph(notdef, aSmartChar, aLayer, false, aCodePoint);
}

TGlyphPositioning* TGlyphRun::AddGlyph(TGlyphContainer* aGlyph, const TBaseLayer* aLayer) {
  const int32_t cp = fFont && aGlyph ? fFont->GlyphFirstCodePoint(aGlyph) : -1;
  return AddGlyph(aGlyph, nullptr, aLayer, true, cp);
}

// The memo object is made once and then kept, but Memo() hands it out only while the depth is
// above 0. Clearing waits for the outermost batch, so AddText called inside a caller's own batch
// does not throw away what that batch has collected.
TGlyphRun::TBatch::TBatch(TGlyphRun& aRun) : fRun(aRun) {
  if (!fRun.fMemo && fRun.fFont) fRun.fMemo = std::make_unique<TShapingMemo>(*fRun.fFont);
  ++fRun.fBatchDepth;
}

TGlyphRun::TBatch::~TBatch() {
  if (--fRun.fBatchDepth == 0 && fRun.fMemo) fRun.fMemo->Clear();
}

// Adds one record at the end of the run, joining the last segment or opening a new one. A null
// glyph adds nothing and returns nullptr.
TGlyphPositioning* TGlyphRun::AddGlyph(TGlyphContainer* aGlyph, TSmartChar* aSmartChar, const TBaseLayer* aLayer,
                                       bool aAllowGSUB, int32_t aOriginalCodepoint) {
  if (!aGlyph) return nullptr;
  aLayer = LayerOf(aLayer);
  // Without a memo the facts need a home that outlives the statement, as the reference is read
  // until the record is made.
  TCodePointFacts own;
  const TCodePointFacts& text =
      Memo() ? Memo()->CodePoint(aOriginalCodepoint) : (own = CodePointFactsOf(aOriginalCodepoint));
  const TUnicodeMapping* mapping = text.Mapping;
  TBidiClass bidi = mapping ? mapping->BidiClass : TBidiClass::bcUnknown;
  // Digits count as left-to-right text, so a digit after Arabic letters fails the first test below
  // and starts its own segment.
  if (aOriginalCodepoint >= '0' && aOriginalCodepoint <= '9') bidi = TBidiClass::bcLeftToRight;
  const uint32_t script = text.Script;
  const bool commonScript = text.CommonScript;

  TScriptSegment* segment = fSegments.empty() ? nullptr : fSegments.back().get();
  // A settings segment never takes glyphs, so text after it begins a new segment.
  bool joins = segment && !segment->fFeatureTagsOnly && segment->LayerInstanceObject()->Matches(aLayer);
  if (joins) {
    if (RightToLeftScript(segment->fScript) && bidi == TBidiClass::bcLeftToRight)
      joins = false;
    else if (text.RightToLeftScript && segment->fBidiClass == TBidiClass::bcLeftToRight)
      joins = false;
    else if (segment->EndsWithNewLine())
      joins = false;
    else if (IsStrong(bidi) && bidi != segment->fBidiClass) {
      // Two different strong classes cannot share a segment. A neutral one adopts the direction
      // instead: "(" opens a common, neutral segment, and a following "A" turns it into a Latin
      // left-to-right one, bracket included.
      if (IsStrong(segment->fBidiClass))
        joins = false;
      else if (IsCommonScript(segment->fScript) || segment->fScript == script)
        segment->UpdateScriptAndDirection(script, bidi);
    } else if (!commonScript && IsCommonScript(segment->fScript)) {
      segment->UpdateScriptAndDirection(script, bidi);
    }
    // This comes after the updates above because it must compare with the script the segment has
    // now, not the one it had before adopting the new character's.
    if (joins && !commonScript && script != segment->fScript) joins = false;
  }
  if (!joins) {
    // The pointer stays good although NewSegment may reallocate fSegments, since the vector holds
    // the segments through unique_ptr.
    TScriptSegment* previous = segment;
    segment = NewSegment(aLayer, bidi, script);
    // Taking the last space and inserting it at 0 each time keeps the spaces in order. For an
    // Arabic letter, a space and "1", the space leaves the Arabic segment and stands before the
    // digit. The previous segment can end up empty and stays in the run.
    if (bidi == TBidiClass::bcLeftToRight && previous && !previous->fFeatureTagsOnly) {
      // Spaces that end the previous segment go with the left-to-right text.
      while (previous->Count() > 0 && previous->Items(previous->Count() - 1)->fOriginalCodepoint == 0x20)
        segment->Insert(0, previous->Extract(previous->Count() - 1));
    }
  }
  auto record = std::make_unique<TGlyphPositioning>(segment, aOriginalCodepoint, text, aSmartChar, aLayer, aGlyph);
  record->fIncludeGSUB = aAllowGSUB;
  record->fBidiClass = bidi;
  record->fTextIndex = fTextIndex;
  return segment->AddGlyphPositioning(std::move(record));
}

// Control characters and symbol fonts are handled before the glyph lookup; what finds no glyph is
// noted as missing and gets the fallback record.
TGlyphPositioning* TGlyphRun::AddChar(char32_t aUCS4Char, TSmartChar* aSmartChar, const TBaseLayer* aLayer) {
  int32_t cp = static_cast<int32_t>(aUCS4Char);
  if (cp > 0x10FFFF) cp = 0xFFFD;
  if (fFont && fFont->IsSymbolFont() && cp < 0xF000) {
    const std::string ansi = Utf8ToAnsi(CodePointToUtf8(static_cast<char32_t>(cp)));
    const auto byte = ansi.size() == 1 ? static_cast<uint8_t>(ansi[0]) : uint8_t{0};
    // Symbol fonts are looked up at 0xF000 plus the ANSI byte: "A" (0x41) becomes 0xF041.
    // Converting the byte back rejects characters the code page only replaces by another; they
    // become -1, which gets the fallback without being listed as missing.
    cp = ansi.size() == 1 && AnsiCharToCodePoint(byte) == static_cast<char32_t>(cp) ? 0xF000 + byte : -1;
  }
  if (cp == 9) cp = 0x20;
  if (cp == 10) return AddFallback(aSmartChar, aLayer, 10);
  TGlyphContainer* glyph = nullptr;
  if (cp > 0 && fFont) glyph = Memo() ? Memo()->GlyphByCodePoint(cp) : fFont->GlyphByCodePoint(cp);
  if (glyph) return AddGlyph(glyph, aSmartChar, aLayer, true, cp);
  // Code point 0 arrives here as well, since only values above 0 are looked up.
  AddMissing(cp);
  return AddFallback(aSmartChar, aLayer, cp);
}

void TGlyphRun::AddString(std::string_view aText, const TBaseLayer* aLayer) {
  const TBatch batch(*this);
  aLayer = LayerOf(aLayer);
  const TDecodedText text = Decode(aText);
  // A text that starts the run most often makes one segment: its records
  // go into room made once. (Only the first segment takes the hint, so the
  // room made stays within the text's length.)
  if (fSegments.empty() && text.Chars.size() <= static_cast<size_t>(INT32_MAX)) fReserveHint = text.Chars.size();
  for (size_t i = 0; i < text.Chars.size(); ++i) {
    // A carriage return before a line feed adds no record but still counts as a position: "a", CR,
    // LF, "b" gives the text indexes 0, 2 and 3.
    if (text.Chars[i] == 13 && i + 1 < text.Chars.size() && text.Chars[i + 1] == 10) continue;
    fTextIndex = static_cast<int32_t>(i);
    AddChar(text.Chars[i], nullptr, aLayer);
  }
  // An empty text makes no segment and would otherwise leave the hint to a later one.
  fReserveHint = 0;
  fTextIndex = -1;
}

// Reads the text once from left to right. Glyphs from an escape carry the index of its slash, as
// fTextIndex is set before the token is read.
void TGlyphRun::AddText(std::string_view aText, TGlyphContainer* aActiveGlyph, const TBaseLayer* aLayer) {
  const TBatch batch(*this);
  aLayer = LayerOf(aLayer);
  const TDecodedText text = Decode(aText);
  const std::u32string& t = text.Chars;
  const size_t n = t.size();
  size_t i = 0;
  while (i < n) {
    fTextIndex = static_cast<int32_t>(i);
    const char32_t c = t[i];
    if (c == 0) {
      ++i;
      continue;
    }
    if (c != U'/') {
      AddChar(c, nullptr, aLayer);
      ++i;
      continue;
    }
    // An escape: the token up to its terminator.
    std::string token;
    size_t j = i + 1;
    for (; j < n; ++j) {
      const char32_t d = t[j];
      // The terminator is not part of the token, and unless a branch below steps over it, it is
      // read again as text: "/A?" gives the glyph A and then a question mark.
      if (d == 0 || d == U' ' || d == U'/' || d == U'?' || d == U'\\' || d > 0x7E) break;
      // Other control characters inside a token are dropped without ending it.
      if (d >= 0x21) token += static_cast<char>(d);
    }
    const char32_t term = j < n ? t[j] : 0;
    TGlyphContainer* glyph = nullptr;
    if (j >= n) {
      // Unterminated: only a complete glyph reference counts.
      if (!token.empty() && token.rfind("otsettings", 0) != 0 && token != "newline" && fFont &&
          fFont->GlyphFromDefinition(token, glyph) && glyph) {
        const int32_t cp = fFont->GlyphFirstCodePoint(glyph);
        if (cp < 0)
          AddGlyph(glyph, nullptr, aLayer, true, -1);
        else
          AddChar(static_cast<char32_t>(cp), nullptr, aLayer);
      }
      break;
    }
    if (token.empty() && term == U'?') {
      if (aActiveGlyph)
        AddGlyph(aActiveGlyph, nullptr, aLayer, true, fFont ? fFont->GlyphFirstCodePoint(aActiveGlyph) : -1);
      else
        AddFallback(nullptr, aLayer, -1);
      i = j + 1;
    } else if (token.empty() && term == U'/') {
      AddChar(U'/', nullptr, aLayer);
      i = j + 1;
    } else if (token.rfind("otsettings", 0) == 0) {
      AddFeatureSettings(std::string_view(token).substr(10), aLayer);
      i = j + (term == U' ' ? 1 : 0);
    } else if (token == "newline") {
      AddChar(10, nullptr, aLayer);
      i = j + (term == U' ' ? 1 : 0);
    } else if (!token.empty() && fFont && fFont->GlyphFromDefinition(token, glyph) && glyph) {
      // A glyph with a code point goes through AddChar like typed text; only one without takes the
      // direct way, with -1 as its code point.
      const int32_t cp = fFont->GlyphFirstCodePoint(glyph);
      if (cp < 0)
        AddGlyph(glyph, nullptr, aLayer, true, -1);
      else
        AddChar(static_cast<char32_t>(cp), nullptr, aLayer);
      // In "/A\B" the token ends at j = 2 and reading goes on at 3, so the backslash vanishes. In
      // "/A B" the space remains and becomes a record.
      i = j + (term == U'\\' ? 1 : 0);
    } else {
      // Only the slash is consumed, so the name after it is read again as ordinary characters.
      AddChar(U'/', nullptr, aLayer);
      i = i + 1;
    }
  }
  fTextIndex = -1;
}

void TGlyphRun::AddFeatureSettings(std::string_view aText, const TBaseLayer*) {
  // Direction and script are copied from the segment before; the pointer must be used before
  // NewSegment adds another one, after which back() is the new segment.
  const TScriptSegment* last = fSegments.empty() ? nullptr : fSegments.back().get();
  TScriptSegment* segment = NewSegment(LayerOf(nullptr), last ? last->fBidiClass : TBidiClass::bcLeftToRight,
                                       last ? last->fScript : cScriptLatin);
  segment->fFeatureTagsOnly = true;
  const std::string text = Trim(std::string(aText));
  size_t i = 0;
  bool first = true;
  while (i < text.size()) {
    const char sign = text[i];
    // Each turn takes one sign and the tag up to the next plus or minus. "=liga+kern-calt" gives
    // "=" with liga (end 5), "+" with kern (end 10) and "-" with calt.
    size_t end = text.find_first_of("+-", i + 1);
    if (end == std::string::npos) end = text.size();
    const std::string tagText = text.substr(i + 1, end - i - 1);
    uint32_t tag = 0;
    bool valid = true;
    if (tagText == "normalize")
      tag = cNormalizeFeatureTag;
    else
      valid = StringToFeatureTag(tagText, tag);
    // The clearing is set even when the tag after "=" is not valid; an invalid tag is merely
    // skipped.
    if (sign == '=' && first) segment->fClearCurrentFeatureTags = true;
    if (valid) {
      if (sign == '+' || (sign == '=' && first))
        segment->fFeatureTagsInclude.AddFeature(TOpenTypeFeatureTagRec::FromSignature(tag));
      else if (sign == '-')
        segment->fFeatureTagsExclude.AddFeature(TOpenTypeFeatureTagRec::FromSignature(tag));
    }
    first = false;
    i = end;
  }
}

// Each smart character gets one record linked to it, the fallback if need be, provided the font
// has a glyph 0. Returns the record of the current item, or nullptr if there is none.
TGlyphPositioning* TGlyphRun::AddSmartText(TSmartText& aSmartText, const TBaseLayer* aLayer) {
  const TBatch batch(*this);
  TGlyphPositioning* current = nullptr;
  const int currentIndex = aSmartText.Current();
  const bool currentValid = currentIndex >= 0 && currentIndex < aSmartText.Count();
  const TSmartChar* currentItem = currentValid ? aSmartText.Items(currentIndex) : nullptr;
  const auto addItem = [&](const TSmartChar& aItem, TSmartChar* aLink, bool aIsCurrent) -> TGlyphPositioning* {
    switch (aItem.CharType()) {
      case TCharType::ctChar: {
        int32_t cp = aItem.CodePoint();
        int32_t lookup = cp;
        if (fFont && fFont->IsSymbolFont() && cp >= 0 && cp < 0xF000) {
          const std::string ansi = Utf8ToAnsi(CodePointToUtf8(static_cast<char32_t>(cp)));
          const auto byte = ansi.size() == 1 ? static_cast<uint8_t>(ansi[0]) : uint8_t{0};
          lookup = ansi.size() == 1 && AnsiCharToCodePoint(byte) == static_cast<char32_t>(cp) ? 0xF000 + byte : -1;
        }
        TGlyphContainer* glyph = lookup > 0 && fFont ? fFont->GlyphByCodePoint(lookup) : nullptr;
        // The current item is kept out of GSUB, so it shows its own glyph. The record gets cp, not
        // the shifted lookup value of a symbol font.
        if (glyph) return AddGlyph(glyph, aLink, aLayer, !aIsCurrent, cp);
        AddMissing(cp);
        return nullptr;
      }
      case TCharType::ctGlyph: {
        TGlyphContainer* glyph = nullptr;
        if (fFont && fFont->GlyphFromDefinition(aItem.GlyphName(), glyph) && glyph)
          return AddGlyph(glyph, aLink, aLayer, !aIsCurrent, fFont->GlyphPreferredCodePoint(glyph));
        return nullptr;
      }
      case TCharType::ctNewline:
        return AddChar(10, aLink, aLayer);
      default:
        return nullptr;
    }
  };
  for (int i = 0; i < aSmartText.Count(); ++i) {
    TSmartChar* item = aSmartText.Items(i);
    const bool isCurrent = i == currentIndex;
    TGlyphPositioning* added = nullptr;
    if (item->CharType() == TCharType::ctPlaceholder) {
      // A placeholder repeats the current item's glyph but links to its own smart character, and
      // unlike the current item it is open to GSUB. If the current item is itself a placeholder,
      // or there is none, the fallback follows.
      if (!isCurrent && currentItem && currentItem->CharType() != TCharType::ctPlaceholder)
        added = addItem(*currentItem, item, false);
    } else {
      added = addItem(*item, item, isCurrent);
    }
    if (!added) added = AddFallback(item, aLayer, -1);
    if (added && isCurrent) {
      added->fIsCurrent = true;
      current = added;
    }
  }
  return current;
}

// --- shaping

void TGlyphRun::Prepare(int32_t aTimeout) {
  fTimeout = aTimeout;
  fStopWatch = std::chrono::steady_clock::now();
  fStoppedOutOfTime = false;
  // The default must be a real script before the loop hands it to the common segments.
  if (IsCommonScript(fDefaultScript)) fDefaultScript = cScriptLatin;
  for (const auto& s : fSegments) {
    // The script is settled before the Arabic test, so a neutral segment that becomes Arabic
    // through the default also gets its direction. The second comparison relies on the order of
    // the TBidiClass values.
    if (IsCommonScript(s->fScript)) s->fScript = fDefaultScript;
    if (s->fScript == cScriptArabic &&
        (s->fBidiClass == TBidiClass::bcUnknown || s->fBidiClass > TBidiClass::bcArabicLetter))
      s->SetBidiClass(TBidiClass::bcArabicLetter);
  }
}

// A steady clock is not disturbed by changes of the system time. Until Prepare sets a limit,
// fTimeout is 0 and the answer is false.
bool TGlyphRun::OutOfTime() const {
  if (fTimeout < 1) return false;
  return std::chrono::steady_clock::now() - fStopWatch > std::chrono::milliseconds(fTimeout);
}

void TGlyphRun::Shape(TOpenTypeFeatureSet& aFeatureSet, const TOpenTypeFeatureTagRecList& aFeatureTags,
                      int aAlternateIndex, bool aLayoutMode) {
  const TBatch batch(*this);
  TOpenTypeFeatureTagRecList tags;
  // Settings segments change this copy, and each change holds for the segments after it; the
  // caller's list stays as it was.
  tags.Assign(aFeatureTags);
  for (const auto& s : fSegments) {
    if (s->fFeatureTagsOnly) {
      s->OverrideFeatureSettings(tags);
      continue;
    }
    try {
      aFeatureSet.ApplyToRun(*s, tags, aAlternateIndex, aLayoutMode);
    } catch (const std::exception& e) {
      // Shaping reports, it does not raise: the message goes to the trace,
      // to the run's own messages while the segments record none.
      s->StoreError(e.what());
      if (!s->RecordsTrace()) fDebugRoot->StoreInformation(e.what(), TOTLFDebugMessageType::dmtError);
      // An error in one segment does not keep the others from being shaped, unless the time is up
      // as well: then the rest stay unshaped.
      if (OutOfTime()) {
        fStoppedOutOfTime = true;
        break;
      }
    }
  }
}

// With the break point at 5, node 4 is processed, 5 is at the break point and 6 is ignored. A
// negative index means no break point is set.
TBreakPointState TGlyphRun::BreakPointState(int32_t aNodeIndex) const {
  if (fBreakPointIndex < 0) return TBreakPointState::bpsNone;
  if (aNodeIndex < fBreakPointIndex) return TBreakPointState::bpsProcessed;
  if (aNodeIndex == fBreakPointIndex) return TBreakPointState::bpsAtBreakPoint;
  return TBreakPointState::bpsIgnored;
}

TGlyphPositioning* TGlyphRun::GetCurrent() const {
  for (const auto& s : fSegments)
    if (TGlyphPositioning* g = s->GetCurrent()) return g;
  return nullptr;
}

std::string TGlyphRun::ToText() const {
  std::string text;
  for (const auto& s : fSegments) text += s->ToText();
  return text;
}

void TGlyphRun::AddMissingCharsToDebug() {
  if (fMissingChars.empty()) return;
  // Sorting a copy leaves MissingChars() in the order the characters were met.
  std::vector<int32_t> missing = fMissingChars;
  std::sort(missing.begin(), missing.end());
  std::string text = "Missing characters: ";
  for (int32_t cp : missing) {
    std::string name;
    if (cp == 0)
      name = ".null";
    else if (cp == 9 || cp == 10 || cp == 13)
      name = "nonmarkingreturn";
    else
      name = GetGlyphNameForCodePoint(cp, SafeFormat("uni%.4X", {cp}));
    text += "/" + name;
  }
  fDebugRoot->StoreInformation(text, TOTLFDebugMessageType::dmtPlain, true);
}

void TGlyphRun::StoreExtendedGlyphInfo() {
  for (const auto& s : fSegments) s->StoreExtendedGlyphInfo();
}

// --- TDrawGlyphRun

const TBaseLayer* TGlyphRun::SegmentLayer(int32_t aSegment) const { return Items(aSegment)->LayerBase(); }

TDrawRunSegmentMetrics TGlyphRun::SegmentMetrics(int32_t aSegment) const {
  TDrawRunSegmentMetrics m;
  // Without a metrics instance the caller gets the struct's default values.
  if (const TMetricsInstance* instance = Items(aSegment)->MetricsInstance()) {
    const TVariationMetrics& v = instance->Metrics();
    m.UnderlineThickness = v.f_unds;
    m.UnderlinePosition = v.f_undo;
    m.StrikeoutSize = v.f_strs;
    m.StrikeoutPosition = v.f_stro;
  }
  return m;
}

int32_t TGlyphRun::GlyphCount(int32_t aSegment) const { return Items(aSegment)->Count(); }

TDrawRunGlyph TGlyphRun::Glyph(int32_t aSegment, int32_t aIndex) const {
  const TGlyphPositioning& p = *Items(aSegment)->Items(aIndex);
  TDrawRunGlyph g;
  // The drawing gets a pointer to the segment's own record, so it must not be kept after the
  // record is gone.
  g.Positioning = &p;
  g.AdvanceWidth = p.GetAdvanceWidth();
  g.ActsAsMark = p.ActsAsMark();
  g.DrawPos = {static_cast<float>(p.fLeft), static_cast<float>(p.fBase)};
  g.Layer = p.Layer();
  g.IsNewLine = p.IsLineBreak();
  return g;
}

// --- the hb-shape form

std::string TGlyphRun::ToHarfBuzzText() {
  struct TItem {
    const TGlyphPositioning* Record;
    int32_t Cluster;
  };
  std::vector<TItem> visual;
  for (const auto& s : fSegments) {
    if (s->fFeatureTagsOnly) continue;
    std::vector<TItem> items;
    for (int i = 0; i < s->Count(); ++i) {
      const TGlyphPositioning* r = s->Items(i);
      // Records without a text position, such as those of a smart text, start from cluster 0.
      int32_t cluster = r->fTextIndex < 0 ? 0 : r->fTextIndex;
      // A mark (or a glyph without text of its own) joins the cluster before it.
      const TGeneralCategory c = r->fOriginalGeneralCategory;
      const bool continues = c == TGeneralCategory::gcNonspacingMark || c == TGeneralCategory::gcSpacingMark ||
                             c == TGeneralCategory::gcEnclosingMark || r->fOriginalCodepoint == 0x200D ||
                             r->fOriginalCodepoint == 0x200C;
      if (!items.empty() && (continues || r->fTextIndex < 0)) cluster = std::min(cluster, items.back().Cluster);
      // The line above would pull such a record to 0, so here it takes the cluster of its
      // neighbour outright.
      if (!items.empty() && r->fTextIndex < 0) cluster = items.back().Cluster;
      items.push_back({r, cluster});
    }
    // Clusters never go backwards in logical order: an earlier glyph with a
    // later cluster takes the smaller one (as after reordering).
    for (size_t i = items.size(); i-- > 1;)
      if (items[i - 1].Cluster > items[i].Cluster) items[i - 1].Cluster = items[i].Cluster;
    // Reversing has to wait until the clusters are merged, which works in logical order: 0, 2, 1
    // first becomes 0, 1, 1 and is then printed as 1, 1, 0 in a right-to-left segment.
    if (!s->GetLTR()) std::reverse(items.begin(), items.end());
    visual.insert(visual.end(), items.begin(), items.end());
  }
  std::string text = "[";
  for (size_t i = 0; i < visual.size(); ++i) {
    const TGlyphPositioning& r = *visual[i].Record;
    if (i) text += "|";
    text += std::to_string(fFont ? fFont->GlyphIndex(r.fGlyph) : 0) + "=" + std::to_string(visual[i].Cluster);
    // Placements count from the glyph's own pen position, as hb-shape's offsets do.
    if (r.fXPlacementVal != 0 || r.fYPlacementVal != 0)
      text += "@" + std::to_string(r.fXPlacementVal) + "," + std::to_string(r.fYPlacementVal);
    // The advance is the font's own plus the adjustment: 600 and -50 make 550.
    text += "+" + std::to_string(r.fXAdvance + r.fFontAdvance);
  }
  return text + "]";
}

}  // namespace vf
