// The export option mappings.
#include <gtest/gtest.h>

#include "font/fontoptions.h"
#include "font/glyphcontainer.h"

namespace vf {
namespace {

using O = TGlyphExportOption;

TEST(FontOptions, DesktopExportAndTheStoredInstancesSetting) {
  EXPECT_TRUE(IsExportedToDesktop(TGlyphExportOptions{O::eoAll}));
  EXPECT_TRUE(IsExportedToDesktop(TGlyphExportOptions{O::eoDesktop, O::eoWeb}));
  EXPECT_FALSE(IsExportedToDesktop(TGlyphExportOptions{O::eoWeb}));
  EXPECT_FALSE(IsExportedToDesktop(TGlyphExportOptions{O::eoNone}));
  EXPECT_FALSE(IsExportedToDesktop(TGlyphExportOptions{}));

  // Each pair is checked in both directions, so 0 to 4 map one to one; renumbering a mode would
  // change the meaning of settings already stored.
  const std::pair<int32_t, TExportVar> stored[] = {{0, TExportVar::evVariable},        {1, TExportVar::evAllMasters},
                                                   {2, TExportVar::evAllInstances},    {3, TExportVar::evSingleInstance},
                                                   {4, TExportVar::evFromAxisValues}};
  for (const auto& [value, mode] : stored) {
    EXPECT_EQ(IntToExportVar(value), mode) << value;
    EXPECT_EQ(ExportVarToInt(mode), value) << value;
  }
  // Numbers just below, just above and far beyond the range fall back to evVariable, so they do
  // not survive a round trip: 5 reads as evVariable, which is written as 0.
  for (const int32_t other : {-1, 5, 1000}) EXPECT_EQ(IntToExportVar(other), TExportVar::evVariable) << other;
}

}  // namespace
}  // namespace vf
