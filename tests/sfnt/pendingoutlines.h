// Shared by the tests of outlines left pending at open.
#pragma once

#include <gtest/gtest.h>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"

namespace vf::test {

inline TOutlineBase& OutlineOf(TFontContainer& aFont, int aGlyph) {
  return aFont[aGlyph]->Layers().DefaultMaster()->Outline();
}

inline void ExpectRect(const TDoubleRect& aPending, const TDoubleRect& aBuilt, const char* aWhat) {
  EXPECT_EQ(aPending.Left, aBuilt.Left) << aWhat;
  EXPECT_EQ(aPending.Top, aBuilt.Top) << aWhat;
  EXPECT_EQ(aPending.Right, aBuilt.Right) << aWhat;
  EXPECT_EQ(aPending.Bottom, aBuilt.Bottom) << aWhat;
}

}  // namespace vf::test
