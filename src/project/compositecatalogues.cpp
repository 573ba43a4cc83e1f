/*
 * Fills two recipe catalogues, one from the elements of CompositeData.xml and one from Unicode
 * decompositions plus a small built-in table. The XML readers nest as the elements do: each builds
 * one object and hands its ownership up, so a recipe joins the catalogue only when it is complete.
 * A malformed number or an unknown element inside a recipe throws through all of them to
 * LoadFromText, which turns it into a warning. The derived catalogue splits a character into a
 * base and its marks, swaps in the shapes fonts draw, and is then sorted. Lookups in either
 * catalogue scan from the back, so a later recipe overrides an earlier one.
 */
#include "project/compositecatalogues.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <pugixml.hpp>

#include "fontdata/fontinfo.h"
#include "fontdata/glyphnames.h"
#include "fontdata/opentypetags.h"
#include "fontdata/referencedata.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"
#include "foundation/xmldocument.h"
#include "layout/unicodescripts.h"

namespace vf {

namespace {

// Larger recipe files are refused as damaged.
constexpr int64_t kMaxCompositeDataSize = 64 << 20;

// The range is the Combining Diacritical Marks block. A decomposition whose second part lies
// outside it, or that has no second part, is not treated as base plus mark.
bool IsCompositeDiacritic(int32_t aCodePoint) { return aCodePoint >= 0x0300 && aCodePoint <= 0x036F; }

// The reason a load stops; caught by the loader, which keeps what it read.
class ECompositeDataError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

bool CompositeNameIs(const pugi::xml_node& aNode, std::string_view aName) { return SameTextAscii(aNode.name(), aName); }

// The value of the element's only child; empty with none or several.
std::string CompositeElementValue(const pugi::xml_node& aNode) {
  // An only child that is itself an element also gives an empty string, since pugixml elements
  // carry no value of their own.
  pugi::xml_node first = aNode.first_child();
  if (!first || first.next_sibling()) return {};
  return first.value();
}

int32_t CompositeInteger(const pugi::xml_node& aNode) {
  const std::string text = Trim(CompositeElementValue(aNode));
  int32_t value = 0;
  // The throw abandons the recipe being read along with everything after it in the file, not just
  // this one value.
  if (!TryStrToInt(text, value))
    throw ECompositeDataError(SafeFormat("'%s' is not a valid integer value", {text}));
  return value;
}

// from_chars ignores the locale, so the decimal separator is a point on every system. The whole
// trimmed text must be consumed: "1.5" passes, while "1.5x" stops before the end and throws, as do
// an empty text and a leading plus sign.
double CompositeRealText(const std::string& aText) {
  const std::string text = Trim(aText);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw ECompositeDataError(SafeFormat("'%s' is not a valid floating point value", {text}));
  return value;
}

double CompositeReal(const pugi::xml_node& aNode) { return CompositeRealText(CompositeElementValue(aNode)); }

// Unlike the number readers this one does not throw: an empty or unexpected text reads as false.
bool CompositeBoolean(const pugi::xml_node& aNode) { return SameTextAscii(CompositeElementValue(aNode), "TRUE"); }

[[noreturn]] void UnknownCompositeElement(const pugi::xml_node& aNode, const char* aWhere) {
  throw ECompositeDataError(SafeFormat("Unknown attribute <%s> at <%s>", {std::string(aNode.name()), aWhere}));
}

// Text and comment nodes between the elements are passed over, so the visitors need no check of
// the node type. An exception from the visitor ends the walk.
template <class F>
void ForEachCompositeElement(const pugi::xml_node& aNode, F&& aVisit) {
  for (pugi::xml_node child = aNode.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) aVisit(child);
}

// A name missing from the table leaves aPosition as the caller had it, so the alignment keeps its
// earlier value and the load goes on. "0" is a second spelling of BaseLine.
void ReadCompositeAlignPosition(const std::string& aText, TAlignmentPosition& aPosition) {
  static const std::pair<const char*, TAlignmentPosition> kPositions[] = {
      {"Left", TAlignmentPosition::apLeft},         {"Right", TAlignmentPosition::apRight},
      {"Center", TAlignmentPosition::apCenter},     {"Top", TAlignmentPosition::apTop},
      {"Bottom", TAlignmentPosition::apBottom},     {"Middle", TAlignmentPosition::apMiddle},
      {"BaseLine", TAlignmentPosition::apBaseLine}, {"0", TAlignmentPosition::apBaseLine},
      {"xHeight", TAlignmentPosition::apxHeight},   {"CapHeight", TAlignmentPosition::apCapHeight},
      {"WinAscent", TAlignmentPosition::apWinAscent}, {"WinDescent", TAlignmentPosition::apWinDescent},
      {"TypoAscender", TAlignmentPosition::apTypoAscender},
      {"TypoDescender", TAlignmentPosition::apTypoDescender}};
  for (const auto& [name, position] : kPositions)
    if (SameTextAscii(aText, name)) {
      aPosition = position;
      return;
    }
}

// The suffix picks the unit and must end the text: "0.5em" gives 0.5 as aotEm, "50%" gives 0.5 as
// aotPercentage, and "120" gives 120 as aotValue. A suffix elsewhere, as in "5%0", falls through
// to the plain number and throws there.
void ReadCompositeAlignOffset(const std::string& aText, double& aOffset, TAlignmentOffsetType& aType) {
  const std::string lower = LowerCaseAscii(aText);
  // The position found in the lowered copy is used to cut aText, which works because ASCII
  // lowering keeps the length.
  const size_t em = lower.find("em");
  if (em != std::string::npos && em + 2 == lower.size()) {
    aOffset = CompositeRealText(aText.substr(0, em));
    aType = TAlignmentOffsetType::aotEm;
    return;
  }
  const size_t percent = aText.find('%');
  if (percent != std::string::npos && percent + 1 == aText.size()) {
    aOffset = CompositeRealText(aText.substr(0, percent)) / 100;
    aType = TAlignmentOffsetType::aotPercentage;
    return;
  }
  aOffset = CompositeRealText(aText);
  aType = TAlignmentOffsetType::aotValue;
}

// Source and Dest have the same children, so aSource only selects which half of the alignment is
// written. Naming a member also switches that side's type to amtCompositeGlyphMember; without a
// Member element the type stays as constructed.
void ReadCompositeAlignSide(const pugi::xml_node& aNode, const char* aWhere, bool aSource, TCommonCompositeAlign& aAlign) {
  ForEachCompositeElement(aNode, [&](const pugi::xml_node& e) {
    if (CompositeNameIs(e, "Member")) {
      (aSource ? aAlign.FSourceMember : aAlign.FDestMember) = CompositeElementValue(e);
      (aSource ? aAlign.FSourceMemberType : aAlign.FDestMemberType) = TAlignmentMemberType::amtCompositeGlyphMember;
    } else if (CompositeNameIs(e, "Position")) {
      ReadCompositeAlignPosition(Trim(CompositeElementValue(e)), aSource ? aAlign.FSourcePosition : aAlign.FDestPosition);
    } else if (CompositeNameIs(e, "Offset")) {
      ReadCompositeAlignOffset(Trim(CompositeElementValue(e)), aSource ? aAlign.FSourceOffset : aAlign.FDestOffset,
                      aSource ? aAlign.FSourceOffsetType : aAlign.FDestOffsetType);
    } else {
      UnknownCompositeElement(e, aWhere);
    }
  });
}

std::unique_ptr<TCommonCompositeAlign> ReadCompositeAlign(const pugi::xml_node& aNode, bool aHorizontal) {
  std::unique_ptr<TCommonCompositeAlign> align;
  if (aHorizontal)
    align = std::make_unique<TCommonCompositeAlignHorizontal>();
  else
    align = std::make_unique<TCommonCompositeAlignVertical>();
  // The string must outlive the walk below, because the lambda passes its c_str() on for use in
  // error messages.
  const std::string where = align->GetName();
  ForEachCompositeElement(aNode, [&](const pugi::xml_node& e) {
    if (CompositeNameIs(e, "Source"))
      ReadCompositeAlignSide(e, where.c_str(), true, *align);
    else if (CompositeNameIs(e, "Dest"))
      ReadCompositeAlignSide(e, where.c_str(), false, *align);
    else
      UnknownCompositeElement(e, where.c_str());
  });
  return align;
}

std::unique_ptr<TCommonCompositeMember> ReadCompositeMember(const pugi::xml_node& aNode) {
  auto member = std::make_unique<TCommonCompositeMember>();
  member->Teller = 1;
  // The id is taken only when it is the sole attribute. Otherwise FObjectId stays empty, and a
  // lookup by id cannot find the member.
  pugi::xml_attribute attribute = aNode.first_attribute();
  if (attribute && !attribute.next_attribute() && SameTextAscii(attribute.name(), "id"))
    member->FObjectId = Trim(attribute.value());
  // GlyphMapping and GlyphName may repeat and are collected in document order; for the other
  // elements the last one read wins.
  ForEachCompositeElement(aNode, [&](const pugi::xml_node& e) {
    if (CompositeNameIs(e, "GlyphMapping")) member->fCodePoints.push_back(CompositeInteger(e));
    else if (CompositeNameIs(e, "GlyphName")) member->fGlyphNames.push_back(Trim(CompositeElementValue(e)));
    else if (CompositeNameIs(e, "TreatAsUppercase")) member->FTreatAsUppercase = CompositeBoolean(e);
    else if (CompositeNameIs(e, "TreatAsLowercase")) member->FTreatAsLowercase = CompositeBoolean(e);
    else if (CompositeNameIs(e, "Base")) member->FBase = CompositeElementValue(e);
    else if (CompositeNameIs(e, "Pos")) member->FPos = CompositeElementValue(e);
    else if (CompositeNameIs(e, "XPos")) member->FXPos = static_cast<int16_t>(CompositeInteger(e));
    else if (CompositeNameIs(e, "YPos")) member->FYPos = static_cast<int16_t>(CompositeInteger(e));
    else if (CompositeNameIs(e, "XScale")) member->FXScale = CompositeReal(e);
    else if (CompositeNameIs(e, "YScale")) member->FYScale = CompositeReal(e);
    else if (CompositeNameIs(e, "UseMetrics")) member->FUseMetrics = CompositeBoolean(e);
    else if (CompositeNameIs(e, "InheritLSB")) member->FInheritLSB = CompositeBoolean(e);
    else if (CompositeNameIs(e, "InheritRSB")) member->FInheritRSB = CompositeBoolean(e);
    else UnknownCompositeElement(e, "Member");
  });
  // Has to follow the walk, since it works from the code points and glyph names collected there.
  member->ComputeMasterCodePoint();
  return member;
}

std::unique_ptr<TCommonComposite> ReadComposite(const pugi::xml_node& aNode, TCommonCompositesInstance* aParent) {
  auto recipe = std::make_unique<TCommonComposite>(aParent);
  // LSB, RSB, SB and AdvanceWidth each raise a flag with their value, so that an explicit 0 can be
  // told from an absent element. Members and alignments keep their document order.
  ForEachCompositeElement(aNode, [&](const pugi::xml_node& e) {
    TCommonComposite& r = *recipe;
    if (CompositeNameIs(e, "GlyphMapping")) r.fCodePoint = CompositeInteger(e);
    else if (CompositeNameIs(e, "GlyphName")) r.fGlyphName = Trim(CompositeElementValue(e));
    else if (CompositeNameIs(e, "InheritLSB")) r.FInheritLSB = CompositeInteger(e);
    else if (CompositeNameIs(e, "InheritRSB")) r.FInheritRSB = CompositeInteger(e);
    else if (CompositeNameIs(e, "InheritSB")) r.FInheritSB = CompositeInteger(e);
    else if (CompositeNameIs(e, "InheritAdvanceWidth") || CompositeNameIs(e, "InheritAW")) r.FInheritAW = CompositeInteger(e);
    else if (CompositeNameIs(e, "InheritFromGlyphLSB")) r.FInheritFromGlyphLSB = Trim(CompositeElementValue(e));
    else if (CompositeNameIs(e, "InheritFromGlyphRSB")) r.FInheritFromGlyphRSB = Trim(CompositeElementValue(e));
    else if (CompositeNameIs(e, "InheritFromGlyphSB")) r.FInheritFromGlyphSB = Trim(CompositeElementValue(e));
    else if (CompositeNameIs(e, "InheritFromGlyphAW")) r.FInheritFromGlyphAW = Trim(CompositeElementValue(e));
    else if (CompositeNameIs(e, "LSB")) r.FLSB = CompositeInteger(e), r.FSetLSB = true;
    else if (CompositeNameIs(e, "RSB")) r.FRSB = CompositeInteger(e), r.FSetRSB = true;
    else if (CompositeNameIs(e, "SB")) r.FSB = CompositeInteger(e), r.FSetSB = true;
    else if (CompositeNameIs(e, "AdvanceWidth")) r.FAdvanceWidth = CompositeInteger(e), r.FSetAdvanceWidth = true;
    else if (CompositeNameIs(e, "SwapSB")) r.FSwapSB = CompositeBoolean(e);
    else if (CompositeNameIs(e, "Member")) r.Add(ReadCompositeMember(e));
    else if (CompositeNameIs(e, "AlignHorizontal")) r.AddAlignment(ReadCompositeAlign(e, true));
    else if (CompositeNameIs(e, "AlignVertical")) r.AddAlignment(ReadCompositeAlign(e, false));
    else UnknownCompositeElement(e, "Composite");
  });
  return recipe;
}

std::unique_ptr<TCommonCompositeMember> CompositeCodePointMember(int32_t aCodePoint) {
  auto member = std::make_unique<TCommonCompositeMember>();
  member->fCodePoints.push_back(aCodePoint);
  member->ComputeMasterCodePoint();
  return member;
}

}  // namespace

// --- TCommonCompositeMember

bool TCommonCompositeMember::AutoPos() const { return SameTextAscii(FPos, "Auto"); }
bool TCommonCompositeMember::NextPos() const { return SameTextAscii(FPos, "Next"); }

// A code point of the member's own takes precedence; the glyph names are tried only without one,
// in order, and the first that is a standard name decides. The result is -1 when nothing matches.
void TCommonCompositeMember::ComputeMasterCodePoint() {
  fMasterCodePoint = FirstCodePoint();
  if (fMasterCodePoint >= 0) return;
  fMasterCodePoint = -1;
  for (const std::string& name : fGlyphNames) {
    // The suffix after the first dot is cut off, so "a.sc" is looked up as "a" and gives 0x61.
    // Without a dot, find returns npos and substr keeps the whole name.
    const std::string base = Trim(std::string_view(name).substr(0, name.find('.')));
    const int32_t cp = GetStandardGlyphNameUnicode(base);
    if (cp >= 0) {
      fMasterCodePoint = cp;
      return;
    }
  }
}

// --- TCommonComposite

TCommonCompositeMember& TCommonComposite::Add(std::unique_ptr<TCommonCompositeMember> aValue) {
  fMembers.push_back(std::move(aValue));
  return *fMembers.back();
}

// Matches by address, not by content, and destroys the member, so aValue must not be used
// afterwards. An address not in the list changes nothing.
void TCommonComposite::Remove(const TCommonCompositeMember* aValue) {
  std::erase_if(fMembers, [aValue](const auto& m) { return m.get() == aValue; });
}

// Returns a position in fMembers, or -1. Searching from the end makes the last of several equal
// ids win, and the early return keeps an empty id from matching members that have none.
int TCommonComposite::GetMemberCompositeGlyphMemberIndex(std::string_view aMemberId) const {
  const std::string id = Trim(aMemberId);
  if (id.empty()) return -1;
  for (int i = Count() - 1; i >= 0; --i)
    if (SameTextAscii(fMembers[static_cast<size_t>(i)]->FObjectId, id)) return i;
  return -1;
}

// Takes the base apart until it no longer decomposes, then adds the innermost base followed by the
// marks from the inside out. For U+1EA5 the call is (0xE2, 0x301); 0xE2 splits into 0x61 and
// 0x302, so the members become 0x61, 0x302, 0x301. At least two members are added on every call.
void TCommonComposite::AddMembersFromUnicodeMapping(int32_t vCodePointBase, int32_t vCodePointMark) {
  const TUnicodeMapping* base = UnicodeNames().GetUnicodeCodePointInfo(vCodePointBase);
  // A base that decomposes to a space plus a mark is a spacing accent, not a letter with a mark,
  // and is kept whole.
  if (base && base->DecompositionType != TDecompositionType::dtNone && base->DecompositionMapping1 > 0 &&
      base->DecompositionMapping1 != 0x20 && IsCompositeDiacritic(base->DecompositionMapping2)) {
    AddMembersFromUnicodeMapping(base->DecompositionMapping1, base->DecompositionMapping2);
  } else {
    const TUnicodeMapping* mark = UnicodeNames().GetUnicodeCodePointInfo(vCodePointMark);
    // Combining class 230 means the mark sits above the base, where it would collide with the dot
    // of i or j, so the dotless letter is used: 0x69 with 0x301 gives 0x131 and 0x301. With the
    // ogonek 0x328, of another class, 0x69 keeps its dot.
    if (mark && mark->CanonicalCombiningClass == 230) {
      if (vCodePointBase == 0x69 || vCodePointBase == 0x456) vCodePointBase = 0x131;
      else if (vCodePointBase == 0x6A) vCodePointBase = 0x237;
    }
    const int32_t b = vCodePointBase;
    // Some letters are drawn with a different mark than their decomposition names. A caron on L,
    // d, l or t becomes a comma at the upper right, a cedilla on G, K, L, N, R, k, l, n or r
    // becomes a comma below, and on g a turned comma above: U+0123 yields 0x67 and 0x312. Only a
    // mark directly on the innermost base is exchanged.
    if (vCodePointMark == 0x30C && (b == 0x4C || b == 0x64 || b == 0x6C || b == 0x74)) vCodePointMark = 0x315;
    else if (vCodePointMark == 0x327 && (b == 0x47 || b == 0x4B || b == 0x4C || b == 0x4E || b == 0x6B || b == 0x6C ||
                                         b == 0x6E || b == 0x52 || b == 0x72))
      vCodePointMark = 0x326;
    else if (vCodePointMark == 0x327 && b == 0x67) vCodePointMark = 0x312;
    Add(CompositeCodePointMember(vCodePointBase));
  }
  // Runs after both branches, so an outer mark follows the members the recursion added, and an
  // exchanged mark is added in its new form.
  Add(CompositeCodePointMember(vCodePointMark));
}

// --- TCommonCompositesInstance

TCommonCompositesInstance::~TCommonCompositesInstance() = default;

// Takes ownership and resets the parent to this catalogue, whatever the recipe was built with. The
// returned reference survives later additions and sorting, because the list moves pointers and not
// the recipes.
TCommonComposite& TCommonCompositesInstance::Add(std::unique_ptr<TCommonComposite> aValue) {
  aValue->fParent = this;
  TheCommonCompositeList.push_back(std::move(aValue));
  return *TheCommonCompositeList.back();
}

// Destroys the recipe, so pointers obtained earlier from the lookups dangle if they refer to it.
void TCommonCompositesInstance::Remove(const TCommonComposite* aValue) {
  std::erase_if(TheCommonCompositeList, [aValue](const auto& r) { return r.get() == aValue; });
}

const TCommonComposite* TCommonCompositesInstance::GetByGlyphCodePoint(int32_t aCodePoint) const {
  // Recipes known only by name carry -1 as their code point; without this check a search for -1
  // would return one of them.
  if (aCodePoint < 0) return nullptr;
  for (auto it = TheCommonCompositeList.rbegin(); it != TheCommonCompositeList.rend(); ++it)
    if ((*it)->fCodePoint == aCodePoint) return it->get();
  return nullptr;
}

const TCommonComposite* TCommonCompositesInstance::GetByGlyphName(const std::string& aGlyphName) const {
  // Recipes known only by code point have an empty name, which an empty search would otherwise
  // match. The comparison below is exact, including case.
  if (aGlyphName.empty()) return nullptr;
  for (auto it = TheCommonCompositeList.rbegin(); it != TheCommonCompositeList.rend(); ++it)
    if ((*it)->fGlyphName == aGlyphName) return it->get();
  return nullptr;
}

void TCommonCompositesInstance::Warn(const std::string& aMessage) {
  fWarnings.push_back(aMessage);
  TWarningCollector::Add(aMessage);
}

// Throws EReadError when the file cannot be measured, is too large or cannot be opened, whereas
// faults in its content end as warnings in LoadFromText. The size is checked first so that an
// oversized file is not read into memory.
void TCommonCompositesInstance::LoadFromFile(const std::string& Filename) {
  std::error_code error;
  const auto size = std::filesystem::file_size(Filename, error);
  if (error) throw EReadError(SafeFormat("Cannot open the file %s.", {Filename}));
  if (static_cast<int64_t>(size) > kMaxCompositeDataSize)
    throw EReadError(SafeFormat("The data file %s is larger than %d bytes.", {Filename, kMaxCompositeDataSize}));
  std::ifstream in(Filename, std::ios::binary);
  if (!in) throw EReadError(SafeFormat("Cannot open the file %s.", {Filename}));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadFromText(text);
}

// Adds to the recipes already present. If the fifth composite is faulty, the first four stay and
// the rest are not read.
void TCommonCompositesInstance::LoadFromText(std::string_view aText) {
  try {
    pugi::xml_document document;
    LoadXmlDocument(document, aText, "The composite data", ExceptionClassOf<EReadError>());
    pugi::xml_node root = document.document_element();
    // A root other than Data leaves the catalogue unchanged without a warning. Unknown elements
    // are skipped at this level and the next, unlike those within a recipe.
    if (!root || !CompositeNameIs(root, "Data")) return;
    ForEachCompositeElement(root, [&](const pugi::xml_node& composites) {
      if (!CompositeNameIs(composites, "Composites")) return;
      ForEachCompositeElement(composites, [&](const pugi::xml_node& composite) {
        if (CompositeNameIs(composite, "Composite")) Add(ReadComposite(composite, this));
      });
    });
  } catch (const std::exception& e) {
    Warn(e.what());
  }
}

// A data file that is not found leaves the catalogue empty and silent. Errors raised by
// LoadFromFile are caught here, so an unreadable file becomes a warning and does not stop
// construction.
TCommonCompositesInstance1::TCommonCompositesInstance1() {
  try {
    std::string path;
    if (FindReferenceDataFile("Composites", "CompositeData.xml", path)) LoadFromFile(path);
  } catch (const std::exception& e) {
    Warn(e.what());
  }
}

TCommonCompositesInstance2::TCommonCompositesInstance2() {
  const TUnicodeNames& names = UnicodeNames();
  const uint32_t latin = OTTag("latn");
  const uint32_t cyrillic = OTTag("cyrl");
  for (int i = names.Count() - 1; i >= 0; --i) {
    const TUnicodeMapping& c = *names.Items(i);
    // Keeps characters below U+2000 that split into a base other than space and a combining mark.
    // Both canonical and compatibility decompositions qualify, as only dtNone is refused.
    if (c.UnicodeValue >= 0x2000 || c.DecompositionType == TDecompositionType::dtNone ||
        c.DecompositionMapping1 <= 0 || c.DecompositionMapping1 == 0x20 || !IsCompositeDiacritic(c.DecompositionMapping2))
      continue;
    auto recipe = std::make_unique<TCommonComposite>(this);
    recipe->fCodePoint = c.UnicodeValue;
    recipe->AddMembersFromUnicodeMapping(c.DecompositionMapping1, c.DecompositionMapping2);
    // The first member is the innermost base, and its script decides for the whole recipe. U+00E9
    // starts with 0x61 and is kept; U+03AC starts with the Greek 0x3B1, so its recipe is dropped
    // when the pointer goes out of scope.
    const uint32_t script = UnicodeScripts().GetScript(recipe->Get(0).FirstCodePoint());
    if (script == latin || script == cyrillic) Add(std::move(recipe));
  }
  struct TBuiltIn {
    int32_t CodePoint;
    const char* GlyphName;
    int32_t Base, Mark;
  };
  // Recipes the loop above does not yield: U+00D8 and U+00F8 have no decomposition, the second
  // part of U+1E9A is no combining mark, and the entries with -1 are glyph names without a code
  // point. They name the dotless letters 0x131 and 0x237 directly, and no script check applies to
  // them.
  static const TBuiltIn kBuiltIns[] = {
      {0x1E9A, "", 0x61, 0x357},  {0xD8, "", 0x4F, 0x338},  {0xF8, "", 0x6F, 0x338},
      {-1, "iogonek.dotless", 0x131, 0x328},  {-1, "ibar.dotless", 0x131, 0x335},
      {-1, "itildebelow.dotless", 0x131, 0x330}, {-1, "idotbelow.dotless", 0x131, 0x323},
      {-1, "jbar.dotless", 0x237, 0x335},     {-1, "idotaccent", 0x131, 0x307},
      {-1, "jdotaccent", 0x237, 0x307}};
  for (const TBuiltIn& b : kBuiltIns) {
    auto recipe = std::make_unique<TCommonComposite>(this);
    recipe->fCodePoint = b.CodePoint;
    recipe->fGlyphName = b.GlyphName;
    recipe->AddMembersFromUnicodeMapping(b.Base, b.Mark);
    Add(std::move(recipe));
  }
  // Puts the suffix ahead of the stem, so named recipes group by suffix: "iogonek.dotless" gives
  // ("dotless", "iogonek"). Names without a suffix get an empty first part and sort first, which
  // places "idotaccent" before "ibar.dotless".
  auto split = [](const std::string& aName) {
    const size_t dot = aName.find('.');
    if (dot == std::string::npos) return std::pair<std::string, std::string>{std::string(), aName};
    return std::pair<std::string, std::string>{aName.substr(dot + 1), aName.substr(0, dot)};
  };
  // Recipes with a code point come first in ascending order, then the named ones. The sort must be
  // stable: equal keys keep their order of addition, so the backward lookups still prefer the
  // later recipe.
  std::stable_sort(TheCommonCompositeList.begin(), TheCommonCompositeList.end(),
                   [&split](const std::unique_ptr<TCommonComposite>& a, const std::unique_ptr<TCommonComposite>& b) {
                     const bool ca = a->fCodePoint >= 0, cb = b->fCodePoint >= 0;
                     if (ca != cb) return ca;
                     if (ca) return a->fCodePoint < b->fCodePoint;
                     return split(a->fGlyphName) < split(b->fGlyphName);
                   });
}

}  // namespace vf
