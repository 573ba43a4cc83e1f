/*
 * Builds the block list from text lines, counts the named characters in each block and derives
 * gap-filled lists and planes from it. Loading fills only ranges and names; the counts stay 0
 * until CalculateBlockSizes runs against loaded character data. Extend copies those counts, so it
 * belongs after that step when they matter. Lookups return pointers into the list, which Clear and
 * each load make invalid.
 */
#include "foundation/unicodeblocks.h"

#include <filesystem>

#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "foundation/unicodedata.h"

namespace vf {

namespace {

int32_t HexOrZero(std::string_view s) {
  int32_t v = 0;
  return TryParseHex(s, v) ? v : 0;
}

}  // namespace

// Size still holds the count before this character, so 0 means the first one. Every later call
// overwrites CharNameLast and LastChar, which end up as the highest only because the records
// arrive in ascending order.
void TUnicodeBlock::MarkKnownChar(const TUnicodeMapping& aUnicodeMapping) {
  if (Size == 0) CharNameFirst = aUnicodeMapping.UnicodeName;
  else CharNameLast = aUnicodeMapping.UnicodeName;
  LastChar = aUnicodeMapping.UnicodeValue;
  ++Size;
}

// Large ranges are listed in the character data by their two ends only, so a count of names says
// little there. Under three names, or in the private use blocks, the count comes from the range
// instead: two records in a block starting at 0x3400, the last at 0x4DBF, give 6592, not 2. With
// no record found the whole block counts.
void TUnicodeBlock::CalcSizeAndKnown() {
  if (Size < 3 || StartCode == 0xE000 || StartCode == 0xF0000 || StartCode == 0x100000) {
    HasKnownUnicodeNames = false;
    CharCount = LastChar <= 0 ? EndCode - StartCode + 1 : LastChar - StartCode + 1;
  } else {
    CharCount = Size;
  }
}

TUnicodeBlocks::TUnicodeBlocks() = default;

void TUnicodeBlocks::LoadFromFile(const std::string& aFilename) {
  // With an error code exists() does not throw; a failed check counts as a missing file.
  std::error_code ec;
  if (!std::filesystem::exists(aFilename, ec)) {
    Clear();
    return;
  }
  TFileStream file(aFilename, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TUnicodeBlocks::LoadFromStream(TStream& aData) { LoadFromLines(ReadTextLines(aData)); }

void TUnicodeBlocks::LoadFromLines(const std::vector<std::string>& aLines) {
  Clear();
  for (const std::string& line : aLines) {
    try {
      // "0000..007F; Basic Latin" splits into 0, 0x7F and "Basic Latin".
      const size_t dots = line.find("..");
      const std::string first = line.substr(0, dots);
      if (first.empty() || first[0] == '#') continue;
      auto block = std::make_unique<TUnicodeBlock>();
      block->StartCode = HexOrZero(first);
      const std::string rest = dots == std::string::npos ? std::string() : line.substr(dots + 2);
      const size_t semi = rest.find(';');
      block->EndCode = HexOrZero(TrimLeft(rest.substr(0, semi)));
      block->BlockName = semi == std::string::npos ? std::string() : Trim(rest.substr(semi + 1));
      fItems.push_back(std::move(block));
    } catch (const std::exception&) {
      // a failing line is skipped
    }
  }
}

const TUnicodeBlock* TUnicodeBlocks::GetUnicodeBlock(int64_t aValue) const {
  for (const auto& b : fItems)
    if (b->Contains(aValue)) return b.get();
  return nullptr;
}

const TUnicodeBlock* TUnicodeBlocks::GetUnicodeBlockByValue(int64_t aValue, const TUnicodeBlock* aCurrentBlock,
                                                            bool aIsSymbol) const {
  // Symbol fonts use 0xF000 to 0xF0FF, so 0xF041 falls in the Symbol block. Values below 1 or
  // above 0xFFFF get nullptr.
  if (aIsSymbol) {
    if (aValue >= 1 && aValue <= 0xEFFF) return &fSymbolUnicodeBlockBefore;
    if (aValue >= 0xF000 && aValue <= 0xF0FF) return &fSymbolUnicodeBlock;
    if (aValue >= 0xF100 && aValue <= 0xFFFF) return &fSymbolUnicodeBlockAfter;
    return nullptr;
  }
  if (aCurrentBlock && aCurrentBlock->Contains(aValue)) return aCurrentBlock;
  return GetUnicodeBlock(aValue);
}

void TUnicodeBlocks::CalculateBlockSizes(const TUnicodeNames& aUnicodeNames) {
  for (auto& b : fItems) {
    // Set to true up front because CalcSizeAndKnown only ever clears it.
    b->HasKnownUnicodeNames = true;
    b->Size = 0;
  }
  TUnicodeBlock* current = nullptr;  // the previous record's block saves most searches
  for (int i = 0; i < aUnicodeNames.Count(); ++i) {
    const TUnicodeMapping& r = *aUnicodeNames.Items(i);
    if (r.IsControl()) continue;
    if (!current || !current->Contains(r.UnicodeValue)) {
      // Without this reset a character outside all blocks would be counted in the previous
      // record's block.
      current = nullptr;
      for (auto& b : fItems)
        if (b->Contains(r.UnicodeValue)) {
          current = b.get();
          break;
        }
    }
    if (current) current->MarkKnownChar(r);
  }
  for (auto& b : fItems) b->CalcSizeAndKnown();
}

void TUnicodeBlocks::Extend(const TUnicodeBlocks& aBlocksSource) {
  // Clearing first would empty the source when a list is extended from itself.
  if (&aBlocksSource == this) return;
  Clear();
  // The first code point not yet covered. After a block ending at 0x2FDF, one starting at 0x2FF0
  // yields a Reserved block 0x2FE0..0x2FEF of size 16. The source must be in ascending order, and
  // nothing is added after its last block. 64 bits keep EndCode + 1 from overflowing.
  int64_t expected = 0;
  for (const auto& src : aBlocksSource.fItems) {
    if (src->StartCode > expected)
      Add(std::make_unique<TUnicodeBlock>(static_cast<int32_t>(expected), src->StartCode - 1, "Reserved",
                                          static_cast<int32_t>(src->StartCode - expected)));
    Add(std::make_unique<TUnicodeBlock>(src->StartCode, src->EndCode, src->BlockName, src->Size));
    expected = static_cast<int64_t>(src->EndCode) + 1;
  }
}

void TUnicodePlanes::FromBlocks(const TUnicodeBlocks& aBlocks) {
  Clear();
  // These starting values make the first block's plane win both comparisons, and they remain when
  // there are no blocks.
  fMaxPlane = -1;
  fMinPlane = 65535;
  for (int i = 0; i < aBlocks.Count(); ++i) {
    const TUnicodeBlock& b = *aBlocks.Items(i);
    // A block belongs to the plane of its first code point: 0xF0000 >> 16 is 15.
    const int32_t plane = b.StartCode >> 16;
    const int index = GetPlaneIndex(plane);
    if (index < 0) {
      fMinPlane = std::min(fMinPlane, plane);
      fMaxPlane = std::max(fMaxPlane, plane);
      auto p = std::make_unique<TUnicodePlane>();
      p->Plane = plane;
      p->StartCode = b.StartCode;
      p->EndCode = b.EndCode;
      p->PlaneName = GetPlaneName(b.StartCode);
      fItems.push_back(std::move(p));
    } else {
      TUnicodePlane& p = *fItems[static_cast<size_t>(index)];
      p.StartCode = std::min(p.StartCode, b.StartCode);
      p.EndCode = std::max(p.EndCode, b.EndCode);
    }
  }
}

int TUnicodePlanes::GetPlaneIndex(int32_t aPlane) const {
  // Searching from the end finds the plane at once while FromBlocks reads blocks in ascending
  // order.
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->Plane == aPlane) return i;
  return -1;
}

std::string TUnicodePlanes::GetPlaneName(int64_t aCharacter) {
  const int64_t plane = aCharacter >> 16;
  if (aCharacter <= 0x10FFFF) {
    switch (plane) {
      case 0: return "Basic Multilingual Plane";
      case 1: return "Supplementary Multilingual Plane";
      case 2: return "Supplementary Ideographic Plane";
      case 14: return "Supplementary Special-purpose Plane";
      case 15: return "Supplementary Private Use Area-A Plane";
      case 16: return "Supplementary Private Use Area-B Plane";
      default: break;
    }
  }
  // Unnamed planes and values past the last code point get a number: 0x110000 becomes "Plane 17".
  return "Plane " + std::to_string(plane);
}

}  // namespace vf
