// The table objects the importer makes for the tables of installed fonts:
// the hinting tables and unknown tags keep their bytes exactly, CFF is read
// into its parsed object, dropped tags and those other folders make get no
// object.
#include <gtest/gtest.h>

#include <ostream>

#include "fontdata/sfnttables.h"
#include "sfnt/cfftable.h"
#include "sfnt/kerntable.h"
#include "sfnt/tablefactory.h"
#include "support/peers.h"
#include "tablebytes.h"

namespace vf {
namespace {

// Each case pairs an installed font and a tag with the kind of object CreateTableObject should
// make for it. The test reads the table's bytes from the font, makes the object, loads the bytes
// into it and checks its class with dynamic_cast. Hinting, unknown and kern tables must then save
// the same bytes they were loaded from, while CFF is checked through its parsed answers.
enum class TMade { Hinting, Unknown, CFF, Kern, Nothing };

struct TTableCase {
  const char* Font;
  const char* Tag;
  TMade Made;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is shown by font and tag,
// not as raw bytes.
void PrintTo(const TTableCase& aCase, std::ostream* aOut) { *aOut << aCase.Font << " " << aCase.Tag; }

class TableObjectsOfFonts : public ::testing::TestWithParam<TTableCase> {};

TEST_P(TableObjectsOfFonts, MadeForTheTagAndLoaded) {
  const TTableCase& c = GetParam();
  const std::string path = test::SystemFont(c.Font);
  ASSERT_FALSE(path.empty()) << c.Font << " is not installed";
  test::TBytes bytes;
  // The table must be in the font even for a Nothing case, so a null object there comes from the
  // tag and not from an absent table.
  ASSERT_TRUE(test::ReadSfntTable(path, c.Tag, bytes)) << c.Tag;
  std::unique_ptr<TFontTable> table = CreateTableObject(TTag(c.Tag));
  if (c.Made == TMade::Nothing) {
    EXPECT_EQ(table, nullptr);
    return;
  }
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->TableTag(), TTag(c.Tag));
  test::Load(*table, bytes);
  switch (c.Made) {
    case TMade::Hinting:
      EXPECT_NE(dynamic_cast<TTableHinting*>(table.get()), nullptr);
      EXPECT_EQ(test::Saved(*table), bytes);
      break;
    case TMade::Unknown:
      EXPECT_NE(dynamic_cast<TTableUnknown*>(table.get()), nullptr);
      EXPECT_EQ(test::Saved(*table), bytes);
      break;
    case TMade::CFF: {
      const auto* cff = dynamic_cast<TTableCFF*>(table.get());
      ASSERT_NE(cff, nullptr);
      test::TBytes maxp;
      ASSERT_TRUE(test::ReadSfntTable(path, "maxp", maxp));
      EXPECT_FALSE(cff->IsEmpty());
      // maxp holds its glyph count big-endian at offset 4, after the version; bytes 01 02 there
      // give 258.
      EXPECT_EQ(cff->GetGlyphCount(), test::At16(maxp, 4));
      EXPECT_EQ(cff->GetGlyphName(0), ".notdef");
      break;
    }
    case TMade::Kern:
      ASSERT_NE(dynamic_cast<TTableKern*>(table.get()), nullptr);
      // Equal bytes alone would not show that the object holds any entries.
      EXPECT_GT(dynamic_cast<TTableKern*>(table.get())->Count(), 0);
      EXPECT_EQ(test::Saved(*table), bytes);
      break;
    // Returned above; listed so that the switch names each enumerator.
    case TMade::Nothing:
      break;
  }
}

constexpr const char* cDejaVu = "truetype/dejavu/DejaVuSans.ttf";
constexpr const char* cInter = "opentype/inter/Inter-Regular.otf";

// Tags are four characters long, so "cvt " and "CFF " need their trailing space.
INSTANTIATE_TEST_SUITE_P(DebianFonts, TableObjectsOfFonts,
                         ::testing::Values(TTableCase{cDejaVu, "cvt ", TMade::Hinting},
                                           TTableCase{cDejaVu, "fpgm", TMade::Hinting},
                                           TTableCase{cDejaVu, "prep", TMade::Hinting},
                                           TTableCase{cDejaVu, "MATH", TMade::Unknown},
                                           TTableCase{cDejaVu, "FFTM", TMade::Nothing},
                                           TTableCase{cDejaVu, "kern", TMade::Kern},
                                           TTableCase{cInter, "CFF ", TMade::CFF}));

}  // namespace
}  // namespace vf
