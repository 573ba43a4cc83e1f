// Table blocks of TFEAParser: GDEF glyph classes and ligature carets, the
// font revision, header metrics, names, OS/2 fields and STAT data.
//
// Nothing here changes the font while the text is read: font-wide values go
// to the compilation's staging (font/stagedlayoutdata.h, keys and undo forms
// in featablevalues.h) and reach the font only with the compiled set, so a
// syntax check or a compilation that fails later leaves the font as it was.
// Without a font container the blocks are read in full and stored nowhere,
// apart from the glyph types and carets of GDEF, which belong to the
// compiled set.
#include <map>
#include <memory>

#include "featurecode/fea/featablevalues.h"
#include "featurecode/fea/feaparser.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/globalmetrics.h"
#include "layout/glyphclass.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// Supplies the class names shown in the GlyphClassDef conflict warning. The empty string after the
// switch is reached only by a value outside the listed enumerators.
const char* FEAGlyphTypeName(TGlyphOpenTypeType aType) {
  switch (aType) {
    case TGlyphOpenTypeType::gotUnassigned: return "Unassigned";
    case TGlyphOpenTypeType::gotBase: return "Base";
    case TGlyphOpenTypeType::gotLigature: return "Ligature";
    case TGlyphOpenTypeType::gotMark: return "Mark";
    case TGlyphOpenTypeType::gotComponent: return "Component";
    case TGlyphOpenTypeType::gotAuto: return "Automatic";
  }
  return "";
}

// Compares the token type as well as the text, so a quoted string with the same spelling does not
// pass for a statement name.
bool FEAIsIdentifier(const TFEAToken* aToken, std::string_view aText) {
  return aToken->IsType(TFEATokenType::ttIdentifier) && aToken->Text() == aText;
}

}  // namespace

// Created on first use. Its lists are held by shared pointer and captured by the staged functions,
// so statements read later can still add to a list whose function is already registered.
TFEATableStaging& TFEAParser::TableStaging() {
  if (!fTableStaging) fTableStaging = std::make_unique<TFEATableStaging>();
  return *fTableStaging;
}

// aApply runs long after the statement was read, so callers capture plain values by copy and no
// references to parser locals. When tables are not stored the function is simply dropped.
void TFEAParser::StageFontValue(const std::string& aKey, std::function<void(TFontContainer&)> aApply) {
  if (StoresTables()) fStaged->SetFontValue(aKey, std::move(aApply));
}

// Entered with the pivot on the table keyword. The tag selects one statement parser, which is then
// called with the pivot on the first token of each statement. It has to leave the pivot on the
// last token of that statement, because the loop itself advances to the next one; stopping a token
// late would swallow the start of the following statement.
void TFEAParser::ParseTable() {
  TFEAToken* keyword = Pivot();
  fWalker.NextExpectTag("table");
  const std::string tag(Pivot()->Text());
  using TBody = void (TFEAParser::*)(const std::string&);
  TBody body = nullptr;
  // The handler receives the tag because hhea and vhea share one parser, which needs it to look up
  // the statement name.
  if (tag == "GDEF") body = &TFEAParser::ParseGDEFStatement;
  else if (tag == "name") body = &TFEAParser::ParseNameStatement;
  else if (tag == "head") body = &TFEAParser::ParseHeadStatement;
  else if (tag == "hhea" || tag == "vhea") body = &TFEAParser::ParseMetricStatement;
  else if (tag == "OS/2") body = &TFEAParser::ParseOS2Statement;
  else if (tag == "STAT") body = &TFEAParser::ParseSTATStatement;
  // An unknown table is no error: its block is skipped up to the matching end and parsing goes on
  // after it.
  if (!body) {
    fErrors->RaiseWarning(keyword, "Table \"%s\" not supported", {ShortTokenText(tag)});
    SkipBlock(tag);
    return;
  }
  // This only warns. The block is still parsed below, so its syntax errors are reported as usual.
  if (fIgnoreTables && (tag == "name" || tag == "head" || tag == "hhea" || tag == "OS/2"))
    fErrors->RaiseWarning(keyword, "[Only supported on loading UFO] table %s", {tag});
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  // Must run before the first statement: DesignAxis relies on the axis list created here, and a
  // STAT block without statements still stages an empty value list.
  if (tag == "STAT") BeginSTAT();
  for (Advance(); !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    CheckAbort();
    if (Pivot()->IsKeyword(TFEAKeyword::kwinclude)) {
      ParseInclude();
      continue;
    }
    (this->*body)(tag);
  }
  // Steps from the closing bracket to the repeated tag, so "table head { ... } hhea;" is reported
  // as a mismatch.
  Advance();
  const std::string closing(Pivot()->Text());
  if (closing != tag) Error(Format("Table tag mismatch \"%s\" \"%s\"", {ShortTokenText(tag), ShortTokenText(closing)}));
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

// Takes the semicolon if it is the next token. Otherwise the pivot stays on the last value and
// only a warning is given, so the loop in ParseTable advances straight to the next statement.
void TFEAParser::ExpectStatementEnd(const char* aWhat) {
  TFEAToken* last = Pivot();
  if (fWalker.NextIfType(TFEATokenType::ttSemicolon)) return;
  fErrors->RaiseWarning(last, "A %s statement must end with \";\". Some programs may not accept this syntax.",
                        {std::string(aWhat)});
}

// --- head, hhea, vhea

void TFEAParser::ParseHeadStatement(const std::string&) {
  if (!FEAIsIdentifier(Pivot(), "FontRevision")) Unexpected();
  Advance();
  const double revision = ParseDecimalNumber();
  // The upper bound is exclusive on the whole number: 32767.5 passes, 32768 is refused.
  if (revision < -32768 || revision >= 32768) Error("Value out of bounds (-32768..32767)");
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
  StageFontValue("head.FontRevision", [revision](TFontContainer& aFont) {
    aFont.GlobalMetrics().fFontRevision.FromDouble(revision);
  });
}

// Also serves the metric statements of OS/2. The value is parsed even when nothing is stored, and
// the callback then discards the number for each master.
void TFEAParser::ParseMetricStatement(const std::string& aTable) {
  const TFEAMetricStatement* statement =
      PivotIs(TFEATokenType::ttIdentifier) ? FindFEAMetricStatement(aTable, Pivot()->Text()) : nullptr;
  if (!statement) Unexpected();
  const std::string key = FEAMetricKey(*statement);
  std::shared_ptr<std::vector<std::pair<TFontMaster*, int32_t>>> values;
  if (StoresTables()) {
    auto& slot = TableStaging().fMetrics[key];
    // The function is registered once per key, and repeated statements append to the same list. It
    // is applied in reading order, so the last value given for a master wins. The masters are kept
    // as plain pointers and must still exist when the set is applied.
    if (!slot) {
      slot = std::make_shared<std::vector<std::pair<TFontMaster*, int32_t>>>();
      auto field = statement->fField;
      fStaged->SetFontValue(key, [slot, field](TFontContainer&) {
        for (const auto& [master, value] : *slot) field(*master) = value;
      });
    }
    values = slot;
  }
  const bool negated = statement->fNegated;
  ParseMetricValue([&](TFontMaster& aMaster, int16_t aValue) {
    // Widened before the sign is changed: -32768 becomes 32768, which an int16_t could not hold.
    if (values) values->emplace_back(&aMaster, negated ? -int32_t{aValue} : int32_t{aValue});
  });
}

// --- name

int32_t TFEAParser::ParseNameId() {
  const std::string_view text = Pivot()->Text();
  // Numbers arrive as identifier tokens. Requiring a leading digit refuses signs and words before
  // ParseNumber sees them; the empty check has to come before text[0].
  if (!PivotIs(TFEATokenType::ttIdentifier) || text.empty() || text[0] < '0' || text[0] > '9') Unexpected();
  const uint32_t id = ParseNumber(0, 65535);
  return static_cast<int32_t>(id);
}

// The record is read to its end before the id is judged, so an ignored record leaves the pivot
// where an accepted one does and costs no more than a warning.
void TFEAParser::ParseNameStatement(const std::string&) {
  if (!Pivot()->IsKeyword(TFEAKeyword::kwnameid)) Unexpected();
  TFEAToken* keyword = Pivot();
  Advance();
  const int32_t id = ParseNameId();
  TFEANameRecord record;
  ParseNameRecord(record);
  if (id >= 1 && id <= 6) {
    fErrors->RaiseWarning(keyword, "Name id %d cannot be set from the feature file. Ignoring record.", {id});
    return;
  }
  if (id >= 32768) {
    fErrors->RaiseWarning(keyword, std::string("Name id out of range."));
    return;
  }
  // Platform 3 is Windows in the name table; records for other platforms are dropped with a
  // warning.
  if (record.PlatformId != 3) {
    fErrors->RaiseWarning(keyword, std::string(kFEAObsoletePlatform));
    return;
  }
  const std::string key = FEANameKey(id);
  if (key.empty()) {
    // The font keeps the names of the standard ids only.
    fErrors->RaiseWarning(keyword, "Name id %d is not kept by the font. Ignoring record.", {id});
    return;
  }
  if (!StoresTables()) return;
  auto& slot = TableStaging().fNames[id];
  // One list per name id collects the records of its languages. The staged function shares the
  // list and therefore also sees records added after it was registered.
  if (!slot) {
    slot = std::make_shared<TFEANames>();
    fStaged->SetFontValue(key, [slot, id](TFontContainer& aFont) {
      for (const auto& [language, text] : *slot) aFont.ForceNamingRecord(language, id, text);
    });
  }
  slot->emplace_back(static_cast<int32_t>(record.LanguageId), record.Content);
}

// --- OS/2

void TFEAParser::ParseOS2Statement(const std::string& aTable) {
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  const std::string name(Pivot()->Text());
  // Metric names are tried first because their values are held per master; the remaining
  // statements set one value for the whole font or its default instance.
  if (FindFEAMetricStatement(aTable, name)) {
    ParseMetricStatement(aTable);
    return;
  }
  if (name == "FSType" || name == "WeightClass" || name == "WidthClass" || name == "FamilyClass") {
    Advance();
    // The class values accept -32768 to 65535, so a 16-bit number may be written signed or
    // unsigned. It is passed on as written, without folding 65535 to -1.
    const int32_t value = name == "FSType" ? ParseSignedValue(0, 65535) : ParseSignedValue(-32768, 65535);
    fWalker.NextExpectType(TFEATokenType::ttSemicolon);
    if (name == "FSType") {
      StageFontValue("OS/2.FSType", [value](TFontContainer& aFont) { aFont.GlobalMetrics().fFontEmbedding = value; });
      return;
    }
    void (TVarInstance::*set)(int) = name == "WeightClass"  ? &TVarInstance::SetWeightClass
                                     : name == "WidthClass" ? &TVarInstance::SetWidthClass
                                                            : &TVarInstance::SetFamilyClass;
    StageFontValue("OS/2." + name, [value, set](TFontContainer& aFont) {
      // The default instance is looked up when the set is applied, not while parsing. If the font
      // has none, the value is dropped.
      if (TVarInstance* instance = aFont.GetDefaultVarInstance()) (instance->*set)(value);
    });
    return;
  }
  if (name == "Panose") {
    uint8_t numbers[10];
    // Reads exactly ten numbers, each from 0 to 255, so the narrowing cast loses nothing. A
    // missing number makes the next token fail as a value.
    for (uint8_t& number : numbers) {
      Advance();
      number = static_cast<uint8_t>(ParseSignedValue(0, 255));
    }
    ExpectStatementEnd("Panose");
    TPanose panose;
    // The order must follow the ten digits of the statement: numbers[0] goes to FamilyType and
    // numbers[9] to XHeight.
    uint8_t* fields[10] = {&panose.FamilyType, &panose.SerifStyle,      &panose.Weight,   &panose.Proportion,
                           &panose.Contrast,   &panose.StrokeVariation, &panose.ArmStyle, &panose.Letterform,
                           &panose.Midline,    &panose.XHeight};
    for (int i = 0; i < 10; ++i) *fields[i] = numbers[i];
    StageFontValue("OS/2.Panose", [panose](TFontContainer& aFont) {
      if (TVarInstance* instance = aFont.GetDefaultVarInstance()) instance->SetPanose(panose);
    });
    return;
  }
  if (name == "UnicodeRange" || name == "CodePageRange") {
    const bool unicode = name == "UnicodeRange";
    const int bits = unicode ? 128 : 64;
    uint32_t words[4] = {0, 0, 0, 0};
    // The list may be empty: "UnicodeRange;" stages words that are all zero and so clears the bits
    // when applied.
    for (Advance(); !PivotIs(TFEATokenType::ttSemicolon); Advance()) {
      // The full int32_t range is accepted here so that a wrong bit number reaches the check below
      // and gets its message.
      const int32_t bit = ParseSignedValue(-2147483647 - 1, 2147483647);
      if (bit < 0 || bit >= bits) {
        // Not a syntax error: the message names no position.
        const std::string message = Format("Bit number out of range: %d", {bit});
        fOutput->AddError(nullptr, message);
        throw EParserException(message);
      }
      // Bit 33 goes to word 33 / 32 = 1 at position 33 % 32 = 1, so words[1] gains the value 2.
      // Repeating a bit changes nothing.
      words[bit / 32] |= uint32_t{1} << (bit % 32);
    }
    if (unicode)
      StageFontValue("OS/2.UnicodeRange", [words](TFontContainer& aFont) {
        TGlobalMetrics& m = aFont.GlobalMetrics();
        m.fUnicodeRange1 = words[0], m.fUnicodeRange2 = words[1], m.fUnicodeRange3 = words[2], m.fUnicodeRange4 = words[3];
      });
    else
      StageFontValue("OS/2.CodePageRange", [words](TFontContainer& aFont) {
        // Two words are enough, as bits from 64 upwards were refused above.
        aFont.GlobalMetrics().fCodePageRange1 = words[0], aFont.GlobalMetrics().fCodePageRange2 = words[1];
      });
    return;
  }
  if (name == "Vendor") {
    fWalker.NextExpectType(TFEATokenType::ttQuotedText);
    const std::string vendor = ReadQuotedText(Pivot());
    // Checked before the tag is built from the text; shorter ids are accepted.
    if (vendor.size() > 4) fErrors->RaiseExpectError(Pivot(), Format("\"%s\" is not a valid vendor ID", {ShortTokenText(vendor)}));
    fWalker.NextExpectType(TFEATokenType::ttSemicolon);
    const TTag tag(vendor);
    StageFontValue("OS/2.Vendor", [tag](TFontContainer& aFont) { aFont.GlobalMetrics().fVendID = tag; });
    return;
  }
  Unexpected();
}

// --- GDEF

void TFEAParser::ParseGDEFStatement(const std::string&) {
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  const std::string name(Pivot()->Text());
  if (name == "GlyphClassDef") {
    ParseGlyphClassDef();
    return;
  }
  if (name == "LigatureCaretByPos") {
    ParseLigatureCarets();
    return;
  }
  // The tokens up to the semicolon are skipped unread, which leaves the pivot where ParseTable
  // expects it.
  if (name == "Attach" || name == "LigatureCaretByDev" || name == "LigatureCaretByIndex") {
    fErrors->RaiseWarning(Pivot(), "Ignore unsupported %s", {name});
    while (!PivotIs(TFEATokenType::ttSemicolon)) Advance();
    return;
  }
  Unexpected();
}

// Reads four positions in the fixed order base, ligature, mark, component. A position may be
// empty, but its comma may not be left out: "@B,,@M,;" is accepted, while "@B,,@M;" fails at the
// fourth position because a comma is expected there. Types are collected per glyph index first and
// written at the end, so glyphs in none of the classes are set to automatic.
void TFEAParser::ParseGlyphClassDef() {
  static const TGlyphOpenTypeType kTypes[4] = {TGlyphOpenTypeType::gotBase, TGlyphOpenTypeType::gotLigature,
                                              TGlyphOpenTypeType::gotMark, TGlyphOpenTypeType::gotComponent};
  TFontContainer* font = fStaged ? &fStaged->Font() : fFeatureSet->fFontContainer;
  std::vector<TGlyphOpenTypeType> types(font ? static_cast<size_t>(font->GlyphCount()) : 0,
                                        TGlyphOpenTypeType::gotAuto);
  Advance();
  for (int position = 0; position < 4; ++position) {
    if (position > 0) {
      if (!PivotIs(TFEATokenType::ttComma)) fErrors->RaiseExpectError(Pivot(), std::string(","));
      Advance();
    }
    // An empty position leaves the pivot on the separator, which the next round or the final check
    // then examines.
    if (PivotIs(TFEATokenType::ttComma) || PivotIs(TFEATokenType::ttSemicolon)) continue;
    TFEAToken* at = Pivot();
    TFEAElement element;
    const bool resolved = ParseElementCopy(element);
    Advance();
    if (!resolved || !element.fClass || !font) continue;
    for (TGlyphContainer* glyph : element.fClass->fGlyphs) {
      const int32_t index = glyph->GetGlyphIndex();
      // Guards the array against glyphs whose index lies outside the glyph count taken at the
      // start, among them those with a negative index.
      if (index < 0 || index >= static_cast<int32_t>(types.size())) continue;
      TGlyphOpenTypeType& type = types[static_cast<size_t>(index)];
      // The first class a glyph appears in wins. Repeating it in the same class is silent; a
      // different class gives a warning and changes nothing.
      if (type == TGlyphOpenTypeType::gotAuto) {
        type = kTypes[position];
      } else if (type != kTypes[position]) {
        fErrors->RaiseWarning(at, "Can not assign Glyph \"%s\" to %s as it is already assigned to %s",
                              {glyph->Name(), std::string(FEAGlyphTypeName(kTypes[position])),
                               std::string(FEAGlyphTypeName(type))});
      }
    }
  }
  fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
  if (!fStaged || !font) return;
  for (size_t i = 0; i < types.size(); ++i) fStaged->SetGlyphType(font->Items(static_cast<int32_t>(i)), types[i]);
}

void TFEAParser::ParseLigatureCarets() {
  TFEAToken* keyword = Pivot();
  Advance();
  TFEAElement element;
  const bool resolved = ParseElementCopy(element);
  std::vector<std::unique_ptr<TVarAnchorLayers>> carets;
  for (Advance(); !PivotIs(TFEATokenType::ttSemicolon); Advance()) {
    // Tested before adding, so 256 carets are accepted and the next one is an error.
    if (carets.size() >= 256) Error("Too many ligature carets (more than 256)");
    carets.push_back(NewAnchorLayers());
    ParseAnchorCoordinates(*carets.back(), true);
  }
  if (!resolved || !element.fClass) return;
  TAnchorClass& caret = fFeatureSet->fAnchorClasses.ForceClass("caret");
  for (TGlyphContainer* glyph : element.fClass->fGlyphs) {
    // The staged type is preferred, so a GlyphClassDef read earlier counts, but one that follows
    // this statement does not. If that type is automatic, the layout font decides. The outcome
    // affects only the warning: the carets are set on the glyph in either case.
    const TGlyphOpenTypeType type = fStaged ? fStaged->GlyphType(glyph) : TGlyphOpenTypeType::gotAuto;
    const TGlyphOpenTypeType used = type != TGlyphOpenTypeType::gotAuto ? type
                                    : fFeatureSet->fLayoutFont      ? fFeatureSet->fLayoutFont->GlyphOTTypeUsed(glyph)
                                                                    : TGlyphOpenTypeType::gotAuto;
    if (used != TGlyphOpenTypeType::gotLigature)
      fErrors->RaiseWarning(keyword, "Unexpected ligature caret for %s", {glyph->Name()});
    // The position in the statement becomes the index of the caret anchor, so the first coordinate
    // is caret 0.
    for (size_t k = 0; k < carets.size(); ++k)
      SetGlyphAnchor(glyph, &caret, false, static_cast<int32_t>(k), *carets[k], true);
  }
}

// --- STAT

void TFEAParser::BeginSTAT() {
  if (!StoresTables()) return;
  TFEATableStaging& staging = TableStaging();
  // The font's values go; the block's replace them. Axes come first, so
  // that values name the axes the block adds.
  if (!staging.fDesignAxes) {
    staging.fDesignAxes = std::make_shared<std::vector<TFEADesignAxis>>();
    fStaged->SetFontValue("STAT.DesignAxes", [axes = staging.fDesignAxes](TFontContainer& aFont) {
      ApplyFEADesignAxes(aFont, *axes);
    });
  }
  staging.fStatValues = std::make_shared<std::vector<TFEAStatAxisValue>>();
  fStaged->SetFontValue("STAT.AxisValues", [values = staging.fStatValues](TFontContainer& aFont) {
    ApplyFEAStatAxisValues(aFont, *values);
  });
}

// Expects the opening bracket as the next token and stops on the closing one; the caller checks
// what follows it. Records that ParseWindowsName turns down are read but not kept.
void TFEAParser::ParseSTATNames(TFEANames& aNames) {
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  for (Advance(); !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    CheckAbort();
    if (!FEAIsIdentifier(Pivot(), "name")) Unexpected();
    TFEANameRecord record;
    if (ParseWindowsName(record)) aNames.emplace_back(static_cast<int32_t>(record.LanguageId), record.Content);
  }
}

// Returns null when tables are not stored, which tells the caller that the statement was only
// checked.
TFEATableStaging::TElided* TFEAParser::ElidedStaging() {
  if (!StoresTables()) return nullptr;
  TFEATableStaging& staging = TableStaging();
  if (!staging.fElided) {
    staging.fElided = std::make_shared<TFEATableStaging::TElided>();
    fStaged->SetFontValue("STAT.ElidedFallbackName", [elided = staging.fElided](TFontContainer& aFont) {
      TSingleNameList& names = aFont.StyleAttributes().ElidedFallbackNames;
      // A negative id means none was given. Names taken from the id are assigned first, so that
      // the explicitly written ones are laid over them.
      if (elided->fFromId >= 0) aFont.AssignNameValuesByID(names, elided->fFromId);
      for (const auto& [language, text] : elided->fNames) names.ForceName(language, text);
    });
  }
  return staging.fElided.get();
}

void TFEAParser::ParseSTATStatement(const std::string&) {
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  const std::string name(Pivot()->Text());
  if (name == "ElidedFallbackName") {
    TFEANames names;
    ParseSTATNames(names);
    ExpectBlockEnd("ElidedFallbackName");
    if (TFEATableStaging::TElided* elided = ElidedStaging())
      elided->fNames.insert(elided->fNames.end(), names.begin(), names.end());
    return;
  }
  if (name == "ElidedFallbackNameID") {
    Advance();
    const int32_t id = ParseNameId();
    fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
    if (TFEATableStaging::TElided* elided = ElidedStaging()) {
      // An id discards the names read before it, while names read after it are added on top. Names
      // followed by "ElidedFallbackNameID 2;" leave just id 2; in the opposite order both are
      // applied.
      elided->fFromId = id;
      elided->fNames.clear();
    }
    return;
  }
  if (name == "DesignAxis") {
    fWalker.NextExpectTag("axis");
    const TTag tag(ParseTag());
    Advance();
    const auto ordering = static_cast<uint16_t>(ParseSignedValue(0, 65535));
    TFEADesignAxis axis;
    axis.fTag = tag;
    axis.fOrdering = ordering;
    ParseSTATNames(axis.fNames);
    ExpectBlockEnd("DesignAxis");
    if (!StoresTables()) return;
    TFEATableStaging& staging = TableStaging();
    TFontContainer& font = fStaged->Font();
    // An axis that neither the font nor an earlier statement has is remembered by tag. The font
    // does not contain it yet, so this list is what lets a later AxisValue refer to it.
    if (!font.VariationAxes().FindByTag(tag) &&
        std::find(staging.fNewAxes.begin(), staging.fNewAxes.end(), tag) == staging.fNewAxes.end()) {
      if (staging.fNewAxes.size() >= 64) Error("Too many new design axes (more than 64)");
      staging.fNewAxes.push_back(tag);
    }
    staging.fDesignAxes->push_back(std::move(axis));
    return;
  }
  if (name == "AxisValue") {
    ParseSTATAxisValue();
    return;
  }
  Unexpected();
}

// Collects flags, names and locations into one value and stores it after the block has been read
// completely. The numbers of a location choose the format: "wght 400;" gives 1, "wght 400 300
// 500;" gives 2 with the range 300 to 500, "wght 400 700;" gives 3 linked to 700, and
// single-number locations on two axes give 4.
void TFEAParser::ParseSTATAxisValue() {
  TFEAToken* keyword = Pivot();
  TFEAStatAxisValue value;
  bool located = false;
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  for (Advance(); !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    CheckAbort();
    if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
    const std::string statement(Pivot()->Text());
    if (statement == "flag") {
      // Starts from zero, so a second flag statement replaces the first, while words within one
      // statement are combined. The bits are those of the STAT axis value flags.
      uint16_t flags = 0;
      for (Advance(); !PivotIs(TFEATokenType::ttSemicolon); Advance()) {
        const std::string_view word = Pivot()->Text();
        if (word == "OlderSiblingFontAttribute") flags |= 1;
        else if (word == "ElidableAxisValueName") flags |= 2;
        else fErrors->RaiseWarning(Pivot(), "axis flag value \"%s\" is not supported", {ShortTokenText(word)});
      }
      value.fFlags = flags;
      continue;
    }
    if (statement == "name") {
      TFEANameRecord record;
      if (ParseWindowsName(record)) value.fNames.emplace_back(static_cast<int32_t>(record.LanguageId), record.Content);
      continue;
    }
    if (statement != "location") Unexpected();
    fWalker.NextExpectTag("axis");
    TFEAToken* tagToken = Pivot();
    const std::string tagText = ParseTag();
    const TTag tag(tagText);
    TVariationAxis* axis = FindAxis(tagText);
    // Reads the member directly, so looking up an axis does not create the staging as a side
    // effect.
    const bool staged = !axis && fTableStaging &&
                        std::find(fTableStaging->fNewAxes.begin(), fTableStaging->fNewAxes.end(), tag) !=
                            fTableStaging->fNewAxes.end();
    if (!axis && !staged) fErrors->RaiseWarning(tagToken, "Axis %s not found", {ShortTokenText(tagText)});
    Advance();
    // A staged axis has no design space limits yet, so its numbers are read without bounds.
    // Numbers for an unknown axis are read too, to get past the statement, and dropped afterwards.
    const double first = axis ? ParseBoundedNumber(axis->DesignSpaceMin(), axis->DesignSpaceMax()) : ParseDecimalNumber();
    std::vector<double> more;
    while (!fWalker.NextIfType(TFEATokenType::ttSemicolon)) {
      // At most two further numbers may follow the first. The peeked token can be null at the end
      // of the text, in which case the error is placed at the pivot.
      if (more.size() >= 2) fErrors->RaiseExpectError(PeekToken() ? PeekToken() : Pivot(), std::string(";"));
      Advance();
      // With an axis of the font, the third number is checked against its limits in any case, the
      // second only if axisUsed is set.
      const bool bounded = axis && (axis->axisUsed || more.size() == 1);
      more.push_back(bounded ? ParseBoundedNumber(axis->DesignSpaceMin(), axis->DesignSpaceMax()) : ParseDecimalNumber());
    }
    if (!axis && !staged) continue;
    value.fLocations.push_back({tag, first});
    value.fFormat = value.fLocations.size() > 1 ? 4 : 1;
    if (more.size() == 2) {
      value.fFormat = 2;
      value.fRangeMin = more[0];
      value.fRangeMax = more[1];
    } else if (more.size() == 1) {
      value.fFormat = 3;
      value.fLinked = more[0];
    }
    located = true;
  }
  ExpectBlockEnd("AxisValue");
  // Also reached when the locations named only unknown axes, since those never set located.
  if (!located) fErrors->RaiseWarning(keyword, std::string("An axis value without a location is left out"));
  // StoresTables is tested before TableStaging is called, so a mere syntax check creates no
  // staging here.
  if (!located || !StoresTables() || !TableStaging().fStatValues) return;
  // Keeps the number of values within the 16-bit count of the STAT table: 65535 fit, one more is
  // an error.
  if (TableStaging().fStatValues->size() >= 65535) Error("Too many axis values");
  TableStaging().fStatValues->push_back(std::move(value));
}

}  // namespace vf
