// The value side of TFEAParser: numbers, anchors, value records, locations
// and axis values, name records with their escaped strings, the named
// anchors, value records and locations, and the mark class statement that
// gives glyphs their mark anchors.
//
// Values and anchors are kept per master. A plain integer belongs to the
// font's default master; a per-location list "(30 @bold:45)" gives further
// masters their own value. A plain field or coordinate written beside such
// lists ("<10 0 (30 @bold:45) 0>", "<anchor 100 (50 @bold:60)>", as the FEA
// writer writes a value that is the same in every master) holds for every
// master the same record or anchor names, not only for the default one.
#include <charconv>
#include <cmath>

#include "featurecode/fea/feaparser.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/format.h"
#include "foundation/textconv.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// Accepts unsigned decimal digits only. When the digits exceed 64 bits it still returns true, but
// sets aTooLarge and leaves aValue as the caller had it, so callers must look at aTooLarge before
// they use the value.
bool FEADecimal(std::string_view aText, int64_t& aValue, bool& aTooLarge) {
  aTooLarge = false;
  if (aText.empty()) return false;
  for (char c : aText)
    if (c < '0' || c > '9') return false;
  const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), aValue);
  if (error == std::errc::result_out_of_range) {
    aTooLarge = true;
    return true;
  }
  return error == std::errc() && end == aText.data() + aText.size();
}

// Returns -1 for anything that is no hexadecimal digit. ParseNumber also uses it for octal and
// decimal, by rejecting a digit that is not below its base.
int FEAHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits with at most one "." between or around them.
bool FEAAxisNumber(std::string_view aText, double& aValue) {
  // "5." and ".5" pass, but a lone "." holds no digit and must not count as a number.
  if (aText.empty() || aText == ".") return false;
  int dots = 0;
  for (char c : aText) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  if (dots > 1) return false;
  const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), aValue);
  return error == std::errc() && end == aText.data() + aText.size() && std::isfinite(aValue);
}

// The order in which the four fields of a "<...>" value record are written. ParseFourValues uses
// one index for this table and for its plain flags, so the two must stay in step.
constexpr TValueFormat kFEAValueFields[] = {TValueFormat::vfXPlacement, TValueFormat::vfYPlacement,
                                            TValueFormat::vfXAdvance, TValueFormat::vfYAdvance};

}  // namespace

// --- numbers

bool TFEAParser::IsNumberStart() const {
  // Looks at the text and not at the token type, because numbers arrive as ttIdentifier tokens
  // just as names do.
  const std::string_view text = Pivot()->Text();
  return !text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
}

bool TFEAParser::IsValueStart() const {
  // Unlike IsNumberStart this also takes an opening parenthesis, since the first field of a
  // four-value record may itself be a per-location list. ParseValueRecord uses it to tell such a
  // record from the name of a defined one.
  if (PivotIs(TFEATokenType::ttParenthesisOpen) || PivotIs(TFEATokenType::ttDash) ||
      PivotIs(TFEATokenType::ttDashSALeft))
    return true;
  const std::string_view text = Pivot()->Text();
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// Reads an optional dash and a decimal number, and leaves the pivot on the number's token.
// ParseNumber differs here: it moves past what it read.
int32_t TFEAParser::ParseSignedValue(int32_t aMin, int32_t aMax) {
  bool negative = false;
  if (PivotIs(TFEATokenType::ttDash) || PivotIs(TFEATokenType::ttDashSALeft)) {
    negative = true;
    fWalker.NextExpectType(TFEATokenType::ttIdentifier);
  }
  const std::string_view text = Pivot()->Text();
  // A "$" text yields 0 with only a warning, before the digit and range checks, so the result may
  // lie outside aMin..aMax.
  if (!text.empty() && text[0] == '$') {
    fErrors->RaiseWarning(Pivot(), "Ignore unoffical fea code \"%s\"", {ShortTokenText(text)});
    return 0;
  }
  int64_t value = 0;
  bool tooLarge = false;
  if (!FEADecimal(text, value, tooLarge)) Unexpected();
  if (negative) value = -value;
  // tooLarge has to be tested by itself: for "99999999999999999999" FEADecimal leaves value at 0,
  // which would pass most ranges.
  if (tooLarge || value < aMin || value > aMax) Error(Format("Value out of bounds (%d..%d)", {aMin, aMax}));
  return static_cast<int32_t>(value);
}

// The prefix picks the base: "0x10" gives 16, "010" gives 8 and "10" gives 10. "08" is rejected
// because 8 is no octal digit, and "0x" because no digits follow it. On success the pivot moves to
// the next token, which ParseNameRecord relies on.
uint32_t TFEAParser::ParseNumber(uint32_t aMin, uint32_t aMax) {
  const std::string_view text = Pivot()->Text();
  int base = 10;
  std::string_view digits = text;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (!text.empty() && text[0] == '0') {
    base = 8;
  }
  uint64_t value = 0;
  bool valid = !digits.empty(), tooLarge = false;
  for (char c : digits) {
    const int digit = FEAHexDigit(c);
    if (digit < 0 || digit >= base) {
      valid = false;
      break;
    }
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Holding the value at 32 bits keeps the next multiplication within 64 bits however long the
    // text is. The loop goes on, so a bad digit further along is still reported as unexpected text
    // and not as a range error.
    if (value > 0xFFFFFFFFu) {
      tooLarge = true;
      value = 0xFFFFFFFFu;
    }
  }
  if (!valid || !PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  if (tooLarge || value < aMin || value > aMax) Error(Format("Value out of bounds (%d..%d)", {aMin, aMax}));
  Advance();
  return static_cast<uint32_t>(value);
}

// The number reader of condition sets and table blocks: a dash written
// directly before the number negates it.
double TFEAParser::ParseDecimalNumber() {
  // The sign is a token of its own, so it is remembered here and applied to the finished number.
  // The pivot ends on the number.
  bool negative = false;
  if (PivotIs(TFEATokenType::ttDash) || PivotIs(TFEATokenType::ttDashSALeft)) {
    negative = true;
    fWalker.NextExpectType(TFEATokenType::ttIdentifier);
  }
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  double value = 0;
  if (!FEAAxisNumber(Pivot()->Text(), value)) Unexpected();
  return negative ? -value : value;
}

// Being out of bounds only warns; the value is returned unchanged, so callers cannot count on the
// range. The first token is kept because reading a negative number moves the pivot off its dash.
double TFEAParser::ParseBoundedNumber(double aLower, double aUpper) {
  TFEAToken* first = Pivot();
  const double value = ParseDecimalNumber();
  if (value < aLower || value > aUpper)
    fErrors->RaiseWarning(first, "Value (%f) out of bounds (%f..%f)", {value, aLower, aUpper});
  return value;
}

// A text with a "." is taken as points and multiplied by ten, while a plain integer is taken as
// decipoints already: "10.5" gives 105 and "105" gives 105 too.
uint16_t TFEAParser::ParseDecipoints() {
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  const std::string_view text = Pivot()->Text();
  double value = 0;
  if (text.find('.') != std::string_view::npos) {
    if (!FEAAxisNumber(text, value)) Unexpected();
    // Ten times the point size, halves to the even neighbour.
    value = std::nearbyint(value * 10.0);
  } else {
    int64_t integer = 0;
    bool tooLarge = false;
    if (!FEADecimal(text, integer, tooLarge)) Unexpected();
    // FEADecimal leaves 0 on overflow, so a number far above 65535 takes its place and the range
    // check below rejects it.
    value = tooLarge ? 1e12 : static_cast<double>(integer);
  }
  if (value < 0 || value > 65535) Error("Value out of bounds (0..65535)");
  return static_cast<uint16_t>(value);
}

// Takes "0x" hexadecimal or plain decimal. A leading zero does not mean octal here as it does in
// ParseNumber: "010" is 10. The pivot stays on the number.
uint32_t TFEAParser::ParseCodePoint() {
  const std::string_view text = Pivot()->Text();
  uint64_t value = 0;
  bool valid = PivotIs(TFEATokenType::ttIdentifier);
  if (valid && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (char c : text.substr(2)) {
      const int digit = FEAHexDigit(c);
      if (digit < 0) valid = false;
      // A bad digit counts as 0 and the loop runs on, since valid already records the failure. The
      // cap stops a long text from wrapping round to a small, acceptable code point.
      value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(digit < 0 ? 0 : digit), 0xFFFFFFFFu);
    }
  } else {
    int64_t integer = 0;
    bool tooLarge = false;
    valid = valid && FEADecimal(text, integer, tooLarge);
    value = tooLarge ? 0xFFFFFFFFu : static_cast<uint64_t>(integer);
  }
  if (!valid) Unexpected();
  if (value > 0x10FFFF) Error("Value out of bounds (0..1114111)");
  return static_cast<uint32_t>(value);
}

// --- masters

TFontMaster* TFEAParser::DefaultMaster() const {
  return fFeatureSet->fValueFont ? fFeatureSet->fValueFont->DefaultMaster() : nullptr;
}

// Turns a location into a master, and uses aToken only to place error messages. With a staged font
// an unknown location creates a new master, so calling this can change the staged state; without
// one, it can only find masters that exist.
TFontMaster* TFEAParser::MasterAt(const TDSLocation& aLocation, const TFEAToken* aToken) {
  if (!fStaged) {
    // One lookup compiled into the font's own set names the font's masters
    // only: only a whole feature file stages new ones.
    TFontContainer* font = fFeatureSet->fFontContainer;
    if (!font)
      fErrors->RaiseSyntaxError(aToken, "Location \"%s\" needs a font whose masters it can name",
                                {ShortTokenText(aLocation.Name())});
    if (TFontMaster* found = font->FontMasters().FindByLocation(aLocation, false)) return found;
    fErrors->RaiseSyntaxError(aToken, "Location \"%s\" names no master of the font; a single lookup cannot add one",
                              {ShortTokenText(aLocation.Name())});
  }
  // The lookup comes before the limit check, so a text that has used up its new masters can still
  // name locations that are already known.
  if (TFontMaster* found = fStaged->FindMasterAt(aLocation)) return found;
  if (fStaged->StagedMasterCount() >= cMaxFEANewMasters)
    fErrors->RaiseSyntaxError(aToken, "Too many new masters: the locations of this text would add more than %d",
                              {cMaxFEANewMasters});
  return fStaged->MasterAt(aLocation);
}

std::unique_ptr<TGPOSValueLayers> TFEAParser::NewValueLayers() const {
  return std::make_unique<TGPOSValueLayers>(fFeatureSet->fValueFont);
}

// fAnchorStore takes precedence when set; otherwise the layout font's own anchors are used.
// NewAnchorLayers, ParseAnchorCoordinates and SetGlyphAnchor all come through here, so that
// layers, default master and destination belong to the same store.
TGlyphAnchors& TFEAParser::AnchorStore() const {
  if (fAnchorStore) return *fAnchorStore;
  TGlyphAnchors* own = fFeatureSet->fLayoutFont ? fFeatureSet->fLayoutFont->GlyphAnchors() : nullptr;
  if (!own) fErrors->RaiseInternalError(std::string("The font has no anchor store"));
  return *own;
}

std::unique_ptr<TVarAnchorLayers> TFEAParser::NewAnchorLayers() {
  return std::make_unique<TVarAnchorLayers>(AnchorStore().DesignSpace());
}

// --- anchors

void TFEAParser::ParseAnchor(TVarAnchorLayers& aLayers) {
  // Expects the pivot on "<" and leaves it on ">". The part between the keyword and ">" is left to
  // ParseAnchorContent, which anchor definitions use without the brackets.
  if (!PivotIs(TFEATokenType::ttLesserThan)) Unexpected();
  Advance();
  if (!Pivot()->IsKeyword(TFEAKeyword::kwanchor)) fErrors->RaiseExpectError(Pivot(), std::string("anchor"));
  Advance();
  ParseAnchorContent(aLayers, true);
  fWalker.NextExpectType(TFEATokenType::ttGreaterThan);
}

// Reads coordinates, NULL or the name of a defined anchor, and stops on the last token it used, so
// each caller checks for itself what has to follow. Whatever aLayers held before is dropped first.
void TFEAParser::ParseAnchorContent(TVarAnchorLayers& aLayers, bool aNamedAllowed) {
  aLayers.SetEmpty();
  if (IsNumberStart() || PivotIs(TFEATokenType::ttParenthesisOpen)) {
    ParseAnchorCoordinates(aLayers, false);
    // Only a peek, so that without a contour point or device part the pivot stays on the last
    // coordinate, where the callers expect it.
    TFEAToken* next = PeekToken();
    if (next && next->IsKeyword(TFEAKeyword::kwcontourpoint)) {
      Advance();
      fErrors->RaiseWarning(Pivot(), std::string("Anchor format B not supported"));
      Advance();
      // The contour point number is read just to get past it; the coordinates already stored
      // stand.
      ParseSignedValue(-32768, 32767);
    } else if (next && next->IsType(TFEATokenType::ttLesserThan)) {
      Advance();
      TFEAToken* after = PeekToken();
      if (after && after->IsKeyword(TFEAKeyword::kwdevice)) Error("Anchor format C not supported");
      Error("Failed to parse anchor");
    }
    return;
  }
  // ParseAnchorDef passes false, so a definition has to give coordinates. The test stands before
  // the NULL check, so NULL is refused there as well.
  if (!aNamedAllowed) Error("Failed to parse anchor");
  // The layers were emptied at the start, so a NULL anchor is simply one without any layer.
  if (Pivot()->IsKeyword(TFEAKeyword::kwNULL)) return;
  TFEAToken* nameToken = Pivot();
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  const std::string name = ParseClassName();
  TAnchorDef* def = fAnchorDefs.ByName(name);
  if (!def) fErrors->RaiseSyntaxError(nameToken, "Named anchor \"%s\" not found", {ShortTokenText(name)});
  // Only the first use of a name is recorded; later uses leave that token alone.
  if (!def->fRefToken) def->fRefToken = KeepToken(nameToken);
  CopyFEAAnchorLayers(*def->AnchorsLayers, aLayers);
}

// Parsed coordinates always go to anchor 0 of the master's layer, which is created when needed.
// The real component index comes in later, when SetGlyphAnchor assigns the layers to a glyph.
void TFEAParser::SetAnchorCoordinate(TVarAnchorLayers& aLayers, TFontMaster* aMaster, bool aY, int16_t aValue) {
  TOTGPOSAnchor& anchor = aLayers.ForceMaster(aMaster, false).Anchors().ForceAnchor(0);
  (aY ? anchor.fYCoord : anchor.fXCoord) = aValue;
}

// Reads X, then Y, each as a plain number or a list, or both together as a list of pairs such as
// "(<100 50> @bold:<110 60>)". For "100 (50 @bold:60)" the default master gets 100 and 50, bold
// gets Y 60 from the list, and the last loop gives bold the X 100. With aXOnly the reading stops
// after X.
void TFEAParser::ParseAnchorCoordinates(TVarAnchorLayers& aLayers, bool aXOnly) {
  // How far the reading is: no coordinate yet, X given, done.
  enum { cNone, cX, cDone } state = cNone;
  // pairs and singles record which form has been used, since a pair after a single coordinate is
  // an error. plainX and plainY mark coordinates written outside a list, the only ones spread to
  // the other masters at the end.
  bool pairs = false, singles = false, plainX = false, plainY = false;
  TFontMaster* const main = AnchorStore().DesignSpace().DefaultMaster();
  for (;;) {
    const bool y = state == cX;
    if (PivotIs(TFEATokenType::ttParenthesisOpen)) {
      // The loop header does the stepping, so each item must end on its own last token. An empty
      // list stores nothing but still counts as the coordinate.
      for (Advance(); !PivotIs(TFEATokenType::ttParenthesisClose); Advance()) {
        TFontMaster* master = main;
        if (PivotIs(TFEATokenType::ttAt)) {
          Advance();
          TFEAToken* at = Pivot();
          master = MasterAt(FindLocation(), at);
          fWalker.NextExpectType(TFEATokenType::ttColon);
          Advance();
        } else if (!IsNumberStart() && !PivotIs(TFEATokenType::ttLesserThan)) {
          continue;  // anything else is passed over
        }
        if (PivotIs(TFEATokenType::ttLesserThan)) {
          if (singles) Error("Invalid format");
          Advance();
          const int16_t x = ParseInteger();
          Advance();
          const int16_t yValue = ParseInteger();
          fWalker.NextExpectType(TFEATokenType::ttGreaterThan);
          SetAnchorCoordinate(aLayers, master, false, x);
          SetAnchorCoordinate(aLayers, master, true, yValue);
          pairs = true;
          continue;
        }
        const int16_t value = ParseInteger();
        singles = true;
        // After the pair form single coordinates are not stored.
        if (!pairs) SetAnchorCoordinate(aLayers, master, y, value);
      }
      // One list of pairs supplies both coordinates and ends the reading; a list of singles
      // supplies just the one that was due.
      state = pairs || y ? cDone : cX;
    } else {
      const int16_t value = ParseInteger();
      if (pairs) Error("Invalid format");
      singles = true;
      SetAnchorCoordinate(aLayers, main, y, value);
      (y ? plainY : plainX) = true;
      state = y ? cDone : cX;
    }
    if (state == cDone || (aXOnly && state == cX)) break;
    // Moves on only when another coordinate is due, so on leaving the loop the pivot is on the
    // last token of the anchor's coordinates.
    Advance();
  }
  // A plain coordinate holds for every master the anchor names.
  const TVarAnchorLayerPrimary* primary = aLayers.FindByMaster(main);
  const TOTGPOSAnchor* plain = primary ? primary->Anchors().FindAnchor(0) : nullptr;
  // Nothing is spread when both coordinates came from lists, or when the default master has no
  // anchor to take them from.
  if (!plain || (!plainX && !plainY)) return;
  for (int32_t i = 0; i < aLayers.Count(); ++i) {
    if (&aLayers[i] == primary) continue;
    TOTGPOSAnchor& anchor = aLayers[i].Anchors().ForceAnchor(0);
    if (plainX) anchor.fXCoord = plain->fXCoord;
    if (plainY) anchor.fYCoord = plain->fYCoord;
  }
}

// Starts on the keyword and ends on the semicolon. The layers are read before the name, so they
// are held in a local pointer until it is known whether an entry has to be made or replaced.
void TFEAParser::ParseAnchorDef() {
  TFEAToken* keyword = Pivot();
  Advance();
  std::unique_ptr<TVarAnchorLayers> layers = NewAnchorLayers();
  ParseAnchorContent(*layers, false);
  Advance();
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  const std::string name = ParseClassName();
  if (TAnchorDef* existing = fAnchorDefs.ByName(name)) {
    fErrors->RaiseWarning(Pivot(), "Redefining named anchor \"%s\"", {ShortTokenText(name)});
    // Only the layers are exchanged; the entry keeps its declaration and reference tokens from
    // before.
    existing->AnchorsLayers = std::move(layers);
  } else {
    fAnchorDefs.AddAnchor(name, std::move(layers)).fDeclToken = KeepToken(keyword);
  }
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

// --- value records

bool TFEAParser::VerticalFeature() const {
  // In these four features a bare number in a value record means Y advance, elsewhere X advance.
  // Outside a feature the answer is false, so a named value record defined there reads a bare
  // number as X advance.
  if (!fProvider->InFeature()) return false;
  const uint32_t tag = fProvider->FeatureTag();
  for (const char* vertical : {"vhal", "vpal", "vkrn", "valt"})
    if (tag == TTag(vertical).ToMemoryOrder()) return true;
  return false;
}

// Reads the value of one master: a bare number for a single advance, or a full "<...>" record. The
// pivot ends on the number or on the closing ">".
void TFEAParser::ParseMasterValue(TGPOSValueLayers& aValues, TFontMaster* aMaster, bool aVertical) {
  if (PivotIs(TFEATokenType::ttLesserThan)) {
    Advance();
    ParseFourValues(aValues, aMaster);
    return;
  }
  const int16_t value = ParseInteger();
  aValues.ForceMaster(aMaster, false)
      .fValue.SetValueByFormat(aVertical ? TValueFormat::vfYAdvance : TValueFormat::vfXAdvance, value);
}

// Reads the four fields after "<" through to ">". With aMaster given, all fields belong to that
// master and must be plain numbers. With null, each field may be a list, and fields outside lists
// go to the default master first and to the other named masters at the end.
void TFEAParser::ParseFourValues(TGPOSValueLayers& aValues, TFontMaster* aMaster) {
  TFontMaster* const main = DefaultMaster();
  bool plain[4] = {false, false, false, false};
  for (int field = 0; field < 4; ++field) {
    if (field > 0) Advance();
    const TValueFormat format = kFEAValueFields[field];
    if (aMaster || !PivotIs(TFEATokenType::ttParenthesisOpen)) {
      const int16_t value = ParseInteger();
      aValues.ForceMaster(aMaster ? aMaster : main, false).fValue.SetValueByFormat(format, value);
      // Marks the field for spreading, which applies only when the record as a whole is not bound
      // to one master.
      plain[field] = !aMaster;
      continue;
    }
    for (Advance(); !PivotIs(TFEATokenType::ttParenthesisClose); Advance()) {
      TFontMaster* master = main;
      if (PivotIs(TFEATokenType::ttAt)) {
        Advance();
        TFEAToken* at = Pivot();
        master = MasterAt(FindLocation(), at);
        fWalker.NextExpectType(TFEATokenType::ttColon);
        Advance();
      } else if (PivotIs(TFEATokenType::ttIdentifier) && !IsNumberStart()) {
        TFEAToken* at = Pivot();
        const std::unique_ptr<TDSLocation> location = ParseLocation();
        master = MasterAt(*location, at);
        fWalker.NextExpectType(TFEATokenType::ttColon);
        Advance();
      }
      const int16_t value = ParseInteger();
      aValues.ForceMaster(master, false).fValue.SetValueByFormat(format, value);
    }
  }
  // A further "<" after the fourth field gets its own message here instead of failing as a missing
  // ">".
  if (TFEAToken* next = PeekToken(); next && next->IsType(TFEATokenType::ttLesserThan)) {
    Advance();
    Error("Not supported");
  }
  fWalker.NextExpectType(TFEATokenType::ttGreaterThan);
  // A plain field holds for every master the record names.
  const TGPOSValueLayerMasterPrimary* primary = aMaster ? nullptr : aValues.FindByLayer(main);
  if (!primary) return;
  // For "<10 0 (30 @bold:45) 0>" bold holds only X advance 45 at this point. Fields 0, 1 and 3 are
  // plain and are filled in from the default master, giving bold 10 0 45 0. Field 2 came from a
  // list and is left alone.
  for (int i = 0; i < aValues.Count(); ++i) {
    if (&aValues[i] == primary) continue;
    for (int field = 0; field < 4; ++field)
      if (plain[field])
        aValues[i].fValue.SetValueByFormat(kFEAValueFields[field], primary->fValue.ValueByFormat(kFEAValueFields[field]));
  }
}

// Accepts a bare number, a list of values per location, a four-field record or the name of a
// defined record. In each form the pivot ends on the last token of the value. Former contents of
// aValues are cleared first.
void TFEAParser::ParseValueRecord(TGPOSValueLayers& aValues) {
  aValues.Clear();
  const bool vertical = VerticalFeature();
  if (IsNumberStart()) {
    ParseMasterValue(aValues, DefaultMaster(), vertical);
    return;
  }
  if (PivotIs(TFEATokenType::ttParenthesisOpen)) {
    bool defaultGiven = false;
    for (Advance(); !PivotIs(TFEATokenType::ttParenthesisClose); Advance()) {
      TFEAToken* item = Pivot();
      // An item without a location belongs to the default master, and only one such item is
      // allowed in a list.
      if (IsNumberStart() || PivotIs(TFEATokenType::ttLesserThan)) {
        if (defaultGiven) Error("Can not set value for default instance twice");
        defaultGiven = true;
        ParseMasterValue(aValues, DefaultMaster(), vertical);
        continue;
      }
      TFontMaster* master = nullptr;
      if (PivotIs(TFEATokenType::ttAt)) {
        Advance();
        // Moves the reported position from the "@" to the location's name, so that an error from
        // MasterAt points at the name.
        item = Pivot();
        master = MasterAt(FindLocation(), item);
      } else if (PivotIs(TFEATokenType::ttIdentifier)) {
        const std::unique_ptr<TDSLocation> location = ParseLocation();
        master = MasterAt(*location, item);
      } else {
        Unexpected();
      }
      fWalker.NextExpectType(TFEATokenType::ttColon);
      Advance();
      ParseMasterValue(aValues, master, vertical);
    }
    return;
  }
  if (!PivotIs(TFEATokenType::ttLesserThan)) Unexpected();
  Advance();
  if (IsValueStart()) {
    ParseFourValues(aValues, nullptr);
    return;
  }
  // Tested before the identifier check so that NULL gets a message of its own; other keywords are
  // simply unexpected.
  if (PivotIs(TFEATokenType::ttKeyword)) {
    if (Pivot()->IsKeyword(TFEAKeyword::kwNULL)) Error("Null value record not implemented");
    Unexpected();
  }
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  TFEAToken* nameToken = Pivot();
  const std::string name = ParseClassName();
  TValueRecordDef* def = fValueRecordDefs.ByName(name);
  if (!def) fErrors->RaiseSyntaxError(nameToken, "Named value record \"%s\" not found", {ShortTokenText(name)});
  if (!def->fRefToken) def->fRefToken = KeepToken(nameToken);
  CopyFEAValueLayers(*def->ValueLayers, aValues);
  fWalker.NextExpectType(TFEATokenType::ttGreaterThan);
}

// Starts on the keyword and ends on the semicolon. Inside a feature the statement draws a warning
// but still takes effect, and a bare number there may mean Y advance, because ParseValueRecord
// looks at the current feature.
void TFEAParser::ParseValueRecordDef() {
  TFEAToken* keyword = Pivot();
  if (fProvider->InFeature())
    fErrors->RaiseWarning(keyword, std::string("Suspicious place to define a named value record"));
  Advance();
  std::unique_ptr<TGPOSValueLayers> values = NewValueLayers();
  ParseValueRecord(*values);
  Advance();
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  const std::string name = ParseClassName();
  if (TValueRecordDef* existing = fValueRecordDefs.ByName(name)) {
    fErrors->RaiseWarning(Pivot(), "Redefining named value record \"%s\"", {ShortTokenText(name)});
    // As with anchors, a redefinition swaps the value and keeps the entry with its tokens.
    existing->ValueLayers = std::move(values);
  } else {
    fValueRecordDefs.AddValueRecord(name, std::move(values)).fDeclToken = KeepToken(keyword);
  }
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

// --- locations

std::unique_ptr<TDSLocation> TFEAParser::ParseLocation() {
  auto location = std::make_unique<TDSLocation>();
  // Axes are looked up in the staged font when a whole feature file is being read, otherwise in
  // the feature set's font. The font serves only for the warning, so it may be null.
  TFontContainer* font = fStaged ? &fStaged->Font() : fFeatureSet->fFontContainer;
  for (;;) {
    if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
    TFEAToken* tagToken = Pivot();
    const std::string tag = ParseTag();
    const TTag axisTag(tag);
    // The value counts also for an axis the font lacks.
    if (!font || !font->VariationAxes().FindByTag(axisTag))
      fErrors->RaiseWarning(tagToken, "Axis %s not found", {ShortTokenText(tag)});
    fWalker.NextExpectType(TFEATokenType::ttEqual);
    Advance();
    const TAxisValue value = ParseAxisValue();
    location->AddAxisValue(axisTag, value.Value, value.UnitType, value.PositionSpecifier);
    // A text of a billion axis values costs its bytes, no more.
    if (location->Count() > 64) Error("Too many axis values in one location (more than 64)");
    // Moves on only if a comma follows. Otherwise the pivot stays on the last axis value, and the
    // caller checks for the ":" or "@" it needs next.
    if (!fWalker.NextIfType(TFEATokenType::ttComma)) break;
    Advance();
  }
  return location;
}

// Reads a number with a unit letter and an optional "+" or "-" behind it. "700u+" loses its "+"
// first, then "u" selects user units, and "700" is left as the number. "-0.5n" gives -0.5 in
// normalized units. The unit letter is required.
TAxisValue TFEAParser::ParseAxisValue() {
  TAxisValue result;
  result.UnitType = TLocationUnit::luDesign;
  bool negative = false;
  if (PivotIs(TFEATokenType::ttDash) || PivotIs(TFEATokenType::ttDashSALeft)) {
    negative = true;
    fWalker.NextExpectType(TFEATokenType::ttIdentifier);
  }
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  std::string_view text = Pivot()->Text();
  if (!text.empty() && text.back() == '+') {
    text.remove_suffix(1);
    result.PositionSpecifier = TPositionSpecifier::psPlus;
  }
  // After a lone "+" nothing is left of the text. The zero character then falls into the error
  // case, so the letter is never removed from an empty text below.
  const char unit = text.empty() ? '\0' : text.back();
  switch (unit) {
    case 'u': result.UnitType = TLocationUnit::luUser; break;
    case 'd': result.UnitType = TLocationUnit::luDesign; break;
    case 'n': result.UnitType = TLocationUnit::luNormalized; break;
    default: Error("\"unit suffix\" expected");
  }
  text.remove_suffix(1);
  double value = 0;
  if (!FEAAxisNumber(text, value)) Unexpected();
  result.Value = negative ? -value : value;
  // A trailing minus is a separate token, unlike the plus, which is part of the number's text. It
  // is peeked at first so the pivot does not move when there is none. Having both marks is an
  // error.
  if (TFEAToken* next = PeekToken();
      next && (next->IsType(TFEATokenType::ttDash) || next->IsType(TFEATokenType::ttDashSARight))) {
    Advance();
    if (result.PositionSpecifier == TPositionSpecifier::psPlus) Unexpected();
    result.PositionSpecifier = TPositionSpecifier::psMinus;
  }
  return result;
}

// Starts on the keyword and ends on the semicolon. The list of locations is touched only after the
// whole statement has been read, so a syntax error leaves no half-filled entry behind.
void TFEAParser::ParseLocationDef() {
  Advance();
  std::unique_ptr<TDSLocation> location = ParseLocation();
  fWalker.NextExpectType(TFEATokenType::ttAt);
  // Names that are keywords in some letter case ("Base", "Mark") are names
  // here too, as after "@" of a class.
  if (!fWalker.NextIfType(TFEATokenType::ttKeyword)) fWalker.NextExpectType(TFEATokenType::ttIdentifier);
  location->SetName(GetTokenName());
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
  TDSLocation& stored = fLocationDefs.Add();
  stored.SetName(location->Name());
  // The list makes its own element, so the axis values are carried over one by one from the local
  // location, which is gone when the method ends.
  for (int i = 0; i < location->Count(); ++i) {
    const TAxisValue& value = location->Get(i);
    stored.AddAxisValue(value.Tag, value.Value, value.UnitType, value.PositionSpecifier);
  }
}

// Expects the pivot on the name after "@" and does not move it. The dereference relies on Error
// not returning.
TDSLocation& TFEAParser::FindLocation() {
  const std::string name = GetTokenName();
  TDSLocation* found = fLocationDefs.FindByName(name);
  if (!found) Error(Format("Location \"%s\" not found", {ShortTokenText(name)}));
  return *found;
}

// --- table metric values

void TFEAParser::ParseMetricValue(const std::function<void(TFontMaster&, int16_t)>& aStore) {
  // With tables ignored the value is still parsed in full, so syntax errors and unknown location
  // names are reported as usual; just the storing is left out.
  const bool store = !fIgnoreTables;
  Advance();
  if (!PivotIs(TFEATokenType::ttParenthesisOpen)) {
    const int16_t value = ParseInteger();
    if (store) {
      // A plain value goes to each master, including those staged so far. Without a staged font
      // only the font's own masters are there to receive it.
      if (fStaged) {
        for (int32_t i = 0; i < fStaged->MasterCountWithStaged(); ++i) aStore(*fStaged->MasterWithStaged(i), value);
      } else {
        TFontMasters& masters = fFontContainer->FontMasters();
        for (int i = 0; i < masters.Count(); ++i) aStore(masters[i], value);
      }
    }
    fWalker.NextExpectType(TFEATokenType::ttSemicolon);
    return;
  }
  bool defaultGiven = false;
  for (Advance(); !PivotIs(TFEATokenType::ttParenthesisClose); Advance()) {
    TFEAToken* item = Pivot();
    TFontMaster* master = nullptr;
    if (IsNumberStart()) {
      if (defaultGiven) Error("Can not set value for default instance twice");
      defaultGiven = true;
      const int16_t value = ParseInteger();
      // Inside a list a plain number is for the default master alone, unlike the form without
      // parentheses above.
      if (store && fFontContainer->FontMasters().DefaultMaster())
        aStore(*fFontContainer->FontMasters().DefaultMaster(), value);
      continue;
    }
    if (PivotIs(TFEATokenType::ttAt)) {
      Advance();
      item = Pivot();
      const TDSLocation& location = FindLocation();
      // MasterAt may stage a new master, so it is not called when tables are ignored. The master
      // then stays null, and the value read after the colon is dropped.
      if (store) master = MasterAt(location, item);
    } else if (PivotIs(TFEATokenType::ttIdentifier)) {
      const std::unique_ptr<TDSLocation> location = ParseLocation();
      if (store) master = MasterAt(*location, item);
    } else {
      Unexpected();
    }
    fWalker.NextExpectType(TFEATokenType::ttColon);
    Advance();
    const int16_t value = ParseInteger();
    if (master) aStore(*master, value);
  }
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

// --- name records

void TFEAParser::ParseNameRecord(TFEANameRecord& aRecord) {
  // Up to three numbers may stand before the text: platform, script and language. Each ParseNumber
  // moves on, so every test sees the token after it. '3 1 0x409 "x"' sets all three, with language
  // 1033; numbers left out keep the record's defaults.
  aRecord = TFEANameRecord();
  if (!PivotIs(TFEATokenType::ttQuotedText)) {
    aRecord.PlatformId = ParseNumber(0, 65535);
    if (!PivotIs(TFEATokenType::ttQuotedText)) {
      aRecord.ScriptId = ParseNumber(0, 65535);
      if (!PivotIs(TFEATokenType::ttQuotedText)) aRecord.LanguageId = ParseNumber(0, 65535);
    }
  }
  aRecord.Content = ParseNameString(aRecord.PlatformId);
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

// Returns true only for platform 3. For other platforms the record is still read through its
// semicolon and filled in, and the caller learns from false, after the warning, that it is not a
// Windows name.
bool TFEAParser::ParseWindowsName(TFEANameRecord& aRecord) {
  TFEAToken* keyword = Pivot();
  Advance();
  ParseNameRecord(aRecord);
  if (aRecord.PlatformId == 3) return true;
  fErrors->RaiseWarning(keyword, std::string(kFEAObsoletePlatform));
  return false;
}

// Turns quoted text into UTF-8, reading a backslash and four hexadecimal digits as one UTF-16
// unit. This does not depend on the platform, whose parameter is unnamed and unused.
std::string TFEAParser::ParseNameString(uint32_t) {
  if (!PivotIs(TFEATokenType::ttQuotedText)) Unexpected();
  const std::string text = ReadQuotedText(Pivot());
  std::string out;
  out.reserve(text.size());
  char32_t high = 0;  // a high surrogate waiting for its low half
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Line breaks are dropped before the surrogate check, so the two halves of a pair may stand on
    // different lines.
    if (c == '\r' || c == '\n') continue;
    if (c != '\\') {
      if (high) Error("Invalid special character sequence");
      out += c;
      continue;
    }
    // With fewer than four characters left, the rest is kept as plain text without its backslash:
    // "ab\12" becomes "ab12" with a warning.
    if (text.size() - i - 1 < 4) {
      fErrors->RaiseWarning(Pivot(), std::string("Expecting four hexadecimal numbers"));
      out.append(text, i + 1, std::string::npos);
      break;
    }
    char32_t unit = 0;
    for (size_t k = 1; k <= 4; ++k) {
      const int digit = FEAHexDigit(text[i + k]);
      if (digit < 0) Error("Invalid special character sequence");
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    i += 4;
    if (unit == 0) Error("Invalid special character sequence");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (high) Error("Invalid special character sequence");
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!high) Error("Invalid special character sequence");
      // Each half carries ten bits above 0x10000. For "\D83D\DE00" that is 0x10000 + 0xF400 +
      // 0x200 = 0x1F600.
      unit = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
      high = 0;
    } else if (high) {
      Error("Invalid special character sequence");
    }
    AppendUtf8(out, unit);
  }
  // Catches a text that ends while a high surrogate still waits for its low half.
  if (high) Error("Invalid special character sequence");
  return out;
}

// --- mark classes

void TFEAParser::SetGlyphAnchor(TGlyphContainer* aGlyph, TAnchorClass* aAnchorClass, bool aMark, int32_t aComponent,
                                const TVarAnchorLayers& aLayers, bool aQuiet) {
  TGlyphAnchors& store = AnchorStore();
  // Anchors already present are compared only in this mode; in others they are replaced without a
  // message. The comparison just selects the warning, since the new anchor is stored in either
  // case. aQuiet silences the duplicate message but not the one about overriding.
  if (fParseMode == TParseMode::pmFeatureSet) {
    const TVarAnchorSet* existing = store.FindAnchorSet(aGlyph, aAnchorClass, aMark);
    if (existing && existing->Layers().ContainsAnchor(aComponent)) {
      if (aLayers.MatchesComponent(existing->Layers(), aComponent)) {
        if (!aQuiet)
          fErrors->RaiseWarning(Pivot(), "duplicate anchor point \"%s\" for glyph \"%s\"",
                                {aAnchorClass->fName, aGlyph->Name()});
      } else {
        fErrors->RaiseWarning(Pivot(), "overriding anchor point \"%s\" for glyph \"%s\"",
                              {aAnchorClass->fName, aGlyph->Name()});
      }
    }
  }
  store.ForceAnchorSet(aGlyph, aAnchorClass, aMark).Layers().AssignToComponent(aLayers, aComponent);
}

// Reads the whole statement through its semicolon before changing anything, so that parsing can go
// on after an element that did not resolve. One name then serves both an anchor class, which ties
// the anchors to it, and a glyph class, which lists the marks.
void TFEAParser::ParseMarkClass() {
  TFEAToken* keyword = Pivot();
  Advance();
  TFEAElement element;
  const bool resolved = ParseElementCopy(element);
  fWalker.NextExpectType(TFEATokenType::ttLesserThan);
  std::unique_ptr<TVarAnchorLayers> layers = NewAnchorLayers();
  ParseAnchor(*layers);
  fWalker.NextExpectType(TFEATokenType::ttAt);
  if (!fWalker.NextIfType(TFEATokenType::ttKeyword)) fWalker.NextExpectType(TFEATokenType::ttIdentifier);
  const std::string name = ParseClassName();
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
  // An element that did not resolve has been reported; the statement goes.
  if (!resolved || !element.fClass) return;
  TAnchorClass& anchorClass = fFeatureSet->fAnchorClasses.ForceClass(name);
  for (TGlyphContainer* glyph : element.fClass->fGlyphs) SetGlyphAnchor(glyph, &anchorClass, true, 0, *layers, false);
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  TGlyphClass* markClass = classes.GetClassByName(name);
  // The declaration is recorded only by the statement that creates the class; later statements of
  // the same name just extend it.
  if (!markClass) {
    markClass = classes.ForceByName(name);
    SetDeclaredData(markClass, keyword);
  }
  // Repeated statements of one name add their glyphs once each.
  std::unordered_set<const TGlyphContainer*>& held = fMarkClassGlyphs[markClass];
  // The class may already hold glyphs that no mark class statement added, so an empty set is first
  // filled from its list; otherwise those glyphs could be added a second time.
  if (held.empty())
    for (const TGlyphContainer* glyph : markClass->fGlyphs) held.insert(glyph);
  for (TGlyphContainer* glyph : element.fClass->fGlyphs)
    if (held.insert(glyph).second) markClass->fGlyphs.push_back(glyph);
  // The glyph list was extended directly, so the class is notified once after all additions.
  markClass->Changed();
}

}  // namespace vf
