// Malformed input against the font container's readers: truncated and
// corrupted copies of a FONT block written from DejaVu Sans's glyph records,
// and of the glyph-data record and instance block of the glyph streams. Each
// read either succeeds or refuses with one of the program's own errors, and
// allocates nothing absurd; a refused block leaves the font as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "fontblocktestfont.h"
#include "support/allocationguard.inc"
#include "support/mutation.h"

namespace vf::test {
namespace {

using TBytes = std::vector<uint8_t>;

int Corruptions() { return std::getenv("VF_FULL_SWEEP") ? 3000 : 300; }

TEST(MalformedFontBlock, TruncationsAndCorruptions) {
  if (DejaVuSample().Names.empty()) GTEST_SKIP() << "DejaVu Sans or fontTools is missing";
  TFontContainer model;
  FillDejaVuModel(model, 24);
  const TBytes block = FontBlockBytes(model);
  const int read = ReadMutations(block, 104, [](const TBytes& aBytes) {
    TFontContainer font;
    LoadFontBlock(font, aBytes);
    // What was read writes again.
    FontBlockBytes(font);
  }, 64, Corruptions());
  EXPECT_GT(read, 0);

  // Into a font with content: a refusal keeps every byte of it.
  TFontContainer open;
  FillDejaVuModel(open, 10);
  const TBytes before = FontBlockBytes(open);
  int refused = 0;
  for (const TMutation& m : Mutations(block, 105, 16, 40)) {
    if (ReadGuarded(m.fBytes, m.fWhat, [&](const TBytes& aBytes) { LoadFontBlock(open, aBytes); })) {
      LoadFontBlock(open, before);
      continue;
    }
    ++refused;
    ASSERT_EQ(FontBlockBytes(open), before) << m.fWhat;
  }
  EXPECT_GT(refused, 0);
}

TEST(MalformedFontBlock, GlyphDataAndInstanceBlocks) {
  if (DejaVuSample().Names.empty()) GTEST_SKIP() << "DejaVu Sans or fontTools is missing";
  TFontContainer source;
  FillDejaVuModel(source, 40);
  TMemoryStream data, instance, record;
  source.Items(37)->SaveGlyphDataToStream(data);
  source.Items(36)->SaveInstanceToUniversalStream(instance, &source.FontMasters()[1]);
  source.Items(37)->SaveGlyphToStreamVX14(record);

  TFontContainer target;
  FillDejaVuModel(target, 40);
  const TGlyphPropertyFlags all = TGlyphPropertyFlags::FromBits(~uint64_t{0});
  // A refused record leaves the receiving font as it was.
  const auto sweep = [&](const TBytes& aRecord, uint32_t aSeed, const std::function<void(TStream&)>& aRead) {
    for (const TMutation& m : Mutations(aRecord, aSeed)) {
      const TBytes before = FontBlockBytes(target);
      const bool ok = ReadGuarded(m.fBytes, m.fWhat, [&](const TBytes& aBytes) {
        TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
        target.BeginUpdate();
        try {
          aRead(s);
        } catch (...) {
          target.EndUpdate();
          throw;
        }
        target.EndUpdate();
      });
      if (!ok) {
        ASSERT_EQ(FontBlockBytes(target), before) << m.fWhat;
      }
    }
  };
  sweep(data.Bytes(), 106, [&](TStream& s) {
    target.Items(5)->LoadGlyphDataFromStream(s, all, {}, TCharacterPropertyFlag::cpfOverrule);
  });
  sweep(instance.Bytes(), 107, [&](TStream& s) {
    target.Items(6)->LoadInstanceFromUniversalStream(s, &target.FontMasters()[1], false, 1.0, all, {});
  });
  ReadMutations(record.Bytes(), 108, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    target.BeginUpdate();
    try {
      target.Items(7)->LoadGlyphFromStreamVX14(s, 10);
    } catch (...) {
      target.EndUpdate();
      throw;
    }
    target.EndUpdate();
  });
}

}  // namespace
}  // namespace vf::test
