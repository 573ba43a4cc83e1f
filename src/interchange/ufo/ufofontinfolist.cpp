#include "interchange/ufo/ufofontinfolist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "font/fontcontainer.h"
#include "font/fontoptions.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "foundation/datetime.h"
#include "foundation/textconv.h"
#include "interchange/ufodatatypes.h"
#include "variation/variationmetrics.h"

namespace vf {

std::string FormatUFOHex(uint32_t aValue) {
  char text[16];
  std::string hex(text, std::to_chars(text, text + sizeof text, aValue, 16).ptr);
  for (char& c : hex) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  if (hex.size() < 4) hex.insert(0, 4 - hex.size(), '0');
  return hex;
}

std::string FormatUFOInteger(int64_t aValue) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, aValue).ptr);
}

std::string FormatUFOGeneral(double aValue) {
  if (aValue == 0) return "0";  // no "-0"
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, aValue, std::chars_format::general, 15);
  return std::string(text, result.ptr);
}

std::string FormatPlistNumber(double aValue) {
  const double rounded = std::nearbyint(aValue);
  if (std::fabs(aValue - rounded) <= 1e-7 && std::fabs(rounded) < 9.2e18)
    return "<integer>" + FormatUFOInteger(static_cast<int64_t>(rounded)) + "</integer>";
  return "<real>" + FormatUFOGeneral(aValue) + "</real>";
}

std::string CutToBytes(std::string aText, size_t aBytes) {
  if (aText.size() <= aBytes) return aText;
  size_t end = aBytes;
  while (end > 0 && (static_cast<unsigned char>(aText[end]) & 0xC0) == 0x80) --end;
  aText.resize(end);
  return aText;
}

std::string EscapeUFOText(std::string_view aText) {
  const auto invalid = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\n' && c != '\r';
  };
  if (std::none_of(aText.begin(), aText.end(), invalid)) return EscapeXml(aText);
  std::string kept;
  for (char c : aText)
    if (!invalid(c)) kept += c;
  return EscapeXml(kept);
}

void AddPlistHeader(TStringList& aLines) {
  aLines.emplace_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  aLines.emplace_back(
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
  aLines.emplace_back("<plist version=\"1.0\">");
}

void AddPlistFooter(TStringList& aLines) { aLines.emplace_back("</plist>"); }

// --- TUFOFontInfoBase

void TUFOFontInfoBase::SetKeyFontInfo(int aKey) {
  fKeyFontInfo = aKey;
  fKey = UFOKeyToName(aKey);
}

void TUFOFontInfoBase::ExportKeyValue(TStringList& aStrings) {
  fStrings = &aStrings;
  KeyLine(fKey);
  ExportValue();
  fStrings = nullptr;
}

void TUFOFontInfoBase::Line(std::string_view aText) {
  std::string line(static_cast<size_t>(fIndent), ' ');
  line += aText;
  fStrings->push_back(std::move(line));
}

void TUFOFontInfoBase::Open(std::string_view aElement) {
  Line(aElement);
  fIndent += 2;
}

void TUFOFontInfoBase::Close(std::string_view aElement) {
  fIndent -= 2;
  Line(aElement);
}

void TUFOFontInfoBase::KeyLine(std::string_view aKey) { Line("<key>" + EscapeUFOText(aKey) + "</key>"); }

void TUFOFontInfoBase::StringLine(std::string_view aText) {
  Line("<string>" + EscapeUFOText(aText) + "</string>");
}

void TUFOFontInfoBase::IntegerLine(int64_t aValue) { Line("<integer>" + FormatUFOInteger(aValue) + "</integer>"); }

void TUFOFontInfoBase::BitNumbersLines(const uint32_t (&aWords)[4]) {
  Open("<array>");
  for (int w = 0; w < 4; ++w)
    for (int bit = 0; bit < 32; ++bit)
      if (aWords[w] & (uint32_t{1} << bit)) IntegerLine(w * 32 + bit);
  Close("</array>");
}

// --- the value kinds

void TUFOFontInfoDouble::ExportValue() { Line("<real>" + FormatUFOGeneral(Value) + "</real>"); }

void TUFOFontInfoBitNumbers::ExportValue() {
  const uint32_t words[4] = {Value1, Value2, Value3, Value4};
  BitNumbersLines(words);
}

void TUFOFontInfoPanose::ExportValue() {
  const TPanose& p = Panose;
  Open("<array>");
  for (uint8_t b : {p.FamilyType, p.SerifStyle, p.Weight, p.Proportion, p.Contrast, p.StrokeVariation, p.ArmStyle,
                    p.Letterform, p.Midline, p.XHeight})
    IntegerLine(b);
  Close("</array>");
}

void TUFOFontInfoFamilyClass::ExportValue() {
  Open("<array>");
  IntegerLine(FamilyClass / 256);
  IntegerLine(FamilyClass % 256);
  Close("</array>");
}

void TUFOFontInfoGaspRangeRecords::ExportValue() {
  Open("<array>");
  for (int i = 0; i < fValue.Count(); ++i) {
    const TGaspRange& range = fValue[i];
    Open("<dict>");
    KeyLine("rangeGaspBehavior");
    const uint32_t words[4] = {static_cast<uint32_t>(range.RangeGaspBehavior), 0, 0, 0};
    BitNumbersLines(words);
    KeyLine("rangeMaxPPEM");
    IntegerLine(range.RangeMaxPPEM);
    Close("</dict>");
  }
  Close("</array>");
}

void TUFOFontInfoNameRecords::ExportValue() {
  Open("<array>");
  for (int i = 0; i < fNameInfoList.Count(); ++i) {
    const TNameInfo& record = fNameInfoList.Get(i);
    Open("<dict>");
    KeyLine("nameID");
    IntegerLine(record.NameID);
    KeyLine("platformID");
    IntegerLine(3);
    KeyLine("encodingID");
    IntegerLine(1);
    KeyLine("languageID");
    IntegerLine(record.LanguageID);
    KeyLine("string");
    StringLine(record.NameString);
    Close("</dict>");
  }
  Close("</array>");
}

void TUFOLibGlyphOrder::ExportValue() {
  Open("<array>");
  for (int32_t g = 0; g < FontContainer.Count(); ++g) StringLine(FontContainer[g]->Name());
  Close("</array>");
}

void TUFOLibMeta::ExportValue() {
  const TGlobalMetrics& global = FontContainer.GlobalMetrics();
  Open("<dict>");
  for (const auto& [tag, text] : {std::pair{"dlng", &global.fDataDlng}, std::pair{"slng", &global.fDataSlng}}) {
    if (Trim(*text).empty()) continue;
    KeyLine(tag);
    Open("<array>");
    StringLine(*text);
    Close("</array>");
  }
  Close("</dict>");
}

void TUFOLibUnicodeVariationSequences::ExportValue() {
  const TUniVarSequences& sequences = FontContainer.UniVarSequences();
  std::map<int32_t, std::vector<const TUniVarSequence*>> bySelector;
  for (int i = 0; i < sequences.Count(); ++i) bySelector[sequences.Items(i).Selector].push_back(&sequences.Items(i));
  Open("<dict>");
  for (const auto& [selector, list] : bySelector) {
    KeyLine(FormatUFOHex(static_cast<uint32_t>(selector)));
    Open("<dict>");
    for (const TUniVarSequence* s : list) {
      KeyLine(FormatUFOHex(static_cast<uint32_t>(s->Base)));
      StringLine(s->Glyph ? s->Glyph->Name() : std::string());
    }
    Close("</dict>");
  }
  Close("</dict>");
}

namespace {

const char* CategoryName(TGlyphOpenTypeType aType) {
  switch (aType) {
    case TGlyphOpenTypeType::gotUnassigned: return "unassigned";
    case TGlyphOpenTypeType::gotBase: return "base";
    case TGlyphOpenTypeType::gotLigature: return "ligature";
    case TGlyphOpenTypeType::gotMark: return "mark";
    case TGlyphOpenTypeType::gotComponent: return "component";
    case TGlyphOpenTypeType::gotAuto: break;
  }
  return nullptr;
}

}  // namespace

void TUFOLibOpenTypeCategories::ExportValue() {
  Open("<dict>");
  for (int32_t g = 0; g < FontContainer.Count(); ++g)
    if (const char* category = CategoryName(FontContainer[g]->OTType())) {
      KeyLine(FontContainer[g]->Name());
      StringLine(category);
    }
  Close("</dict>");
}

void TUFOLibSkipExportGlyphs::ExportValue() {
  Open("<array>");
  for (const TGlyphContainer* g : fGlyphContainerList) StringLine(g->Name());
  Close("</array>");
}

// --- the list

void TUFOFontInfoList::AddPair(int aKey, const std::string& aValue) {
  if (!aValue.empty()) Keyed<TUFOFontInfoString>(aKey).Value = aValue;
}

void TUFOFontInfoList::AddPair(int aKey, int64_t aValue) { Keyed<TUFOFontInfoInteger>(aKey).Value = aValue; }

void TUFOFontInfoList::AddPair(int aKey, double aValue) { Keyed<TUFOFontInfoDouble>(aKey).Value = aValue; }

void TUFOFontInfoList::AddBoolean(int aKey, bool aValue) { Keyed<TUFOFontInfoBoolean>(aKey).Value = aValue; }

void TUFOFontInfoList::AddPair(const std::string& aKey, const std::string& aValue) {
  auto& entry = Append<TUFOFontInfoString>();
  entry.SetKey(aKey);
  entry.Value = aValue;
}

void TUFOFontInfoList::AddPair(const std::string& aKey, int64_t aValue) {
  auto& entry = Append<TUFOFontInfoInteger>();
  entry.SetKey(aKey);
  entry.Value = aValue;
}

void TUFOFontInfoList::AddBitNumbers(int aKey, uint32_t aValue) {
  auto& entry = Keyed<TUFOFontInfoBitNumbers>(aKey);
  entry.Value1 = aValue;
}

void TUFOFontInfoList::AddUnicodeRanges(int aKey, const TGlobalMetrics& aGlobal) {
  auto& entry = Keyed<TUFOFontInfoBitNumbers>(aKey);
  entry.Value1 = aGlobal.fUnicodeRange1;
  entry.Value2 = aGlobal.fUnicodeRange2;
  entry.Value3 = aGlobal.fUnicodeRange3;
  entry.Value4 = aGlobal.fUnicodeRange4;
}

void TUFOFontInfoList::AddCodePageRanges(int aKey, const TGlobalMetrics& aGlobal) {
  auto& entry = Keyed<TUFOFontInfoBitNumbers>(aKey);
  entry.Value1 = aGlobal.fCodePageRange1;
  entry.Value2 = aGlobal.fCodePageRange2;
}

void TUFOFontInfoList::AddDateTime(int aKey, double aDateTime) {
  auto& entry = Keyed<TUFOFontInfoString>(aKey);
  entry.Value = FormatDateTime("yyyy/mm/dd hh:nn:ss", aDateTime);
}

void TUFOFontInfoList::AddFamilyClass(int aKey, int16_t aFamilyClass) {
  auto& entry = Keyed<TUFOFontInfoFamilyClass>(aKey);
  entry.FamilyClass = aFamilyClass;
}

void TUFOFontInfoList::AddPanose(int aKey, const TPanose& aPanose) {
  auto& entry = Keyed<TUFOFontInfoPanose>(aKey);
  entry.Panose = aPanose;
}

void TUFOFontInfoList::AddGaspRangeRecords(int aKey, const TGaspRanges& aRanges, const TVariationMetrics& aMetrics) {
  if (aRanges.Count() == 0) return;
  auto& entry = Keyed<TUFOFontInfoGaspRangeRecords>(aKey);
  entry.Value().Assign(aRanges);
  entry.Value().ProcessMetrics(aMetrics);
}

void TUFOFontInfoList::AddNameRecords(int aKey, TFontContainer& aFont) {
  TNameInfoList records;
  for (int32_t id = 0; id <= 25; ++id)
    if (const TSingleNameList* list = aFont.GetSingleNameListByNameID(id)) records.AddNonDefault(*list, id);
  if (records.Count() == 0) return;
  auto& entry = Keyed<TUFOFontInfoNameRecords>(aKey);
  entry.NameInfoList().Assign(records);
}

void TUFOFontInfoList::AddGlyphOrder(TFontContainer& aFont) {
  Append<TUFOLibGlyphOrder>(aFont).SetKey("public.glyphOrder");
}

void TUFOFontInfoList::AddMeta(TFontContainer& aFont) {
  const TGlobalMetrics& global = aFont.GlobalMetrics();
  if (global.fDataDlng.empty() || global.fDataSlng.empty()) return;
  Append<TUFOLibMeta>(aFont).SetKey("public.openTypeMeta");
}

void TUFOFontInfoList::AddUnicodeVariationSequences(TFontContainer& aFont) {
  if (aFont.UniVarSequences().Count() == 0) return;
  Append<TUFOLibUnicodeVariationSequences>(aFont).SetKey("public.unicodeVariationSequences");
}

void TUFOFontInfoList::AddOpenTypeCategories(TFontContainer& aFont) {
  bool any = false;
  for (int32_t g = 0; g < aFont.Count() && !any; ++g) any = aFont[g]->OTType() != TGlyphOpenTypeType::gotAuto;
  if (!any) return;
  Append<TUFOLibOpenTypeCategories>(aFont).SetKey("public.openTypeCategories");
}

void TUFOFontInfoList::AddSkipExportGlyphs(TFontContainer& aFont) {
  std::vector<const TGlyphContainer*> skipped;
  for (int32_t g = 0; g < aFont.Count(); ++g)
    if (!IsExportedToDesktop(aFont[g]->ExportOptions())) skipped.push_back(aFont[g]);
  if (skipped.empty()) return;
  auto& entry = Append<TUFOLibSkipExportGlyphs>();
  entry.SetKey("public.skipExportGlyphs");
  entry.GlyphContainerList() = std::move(skipped);
}

void TUFOFontInfoList::Export(TStringList& aStrings) {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) { return a->Key() < b->Key(); });
  for (const auto& entry : fItems) entry->ExportKeyValue(aStrings);
}

}  // namespace vf
