/*
 * Gives each raw table class a constructor that ties it to one tag, while TTableStream does the
 * holding of the bytes. The tag is passed to the base first and then checked, so a mismatch shows
 * up when the table is created and not when it is saved.
 */
#include "sfnt/rawtables.h"

#include "sfnt/fonttables.h"

namespace vf {


// The check stands in the body because it needs the finished base object, which already carries
// the tag.
TTableGSUB::TTableGSUB(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("GSUB")); }

TTableGPOS::TTableGPOS(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("GPOS")); }

TTableGDEF::TTableGDEF(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("GDEF")); }

TTableCFF2::TTableCFF2(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("CFF2")); }

TTableGlyf::TTableGlyf(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("glyf")); }

TTableSTAT::TTableSTAT(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("STAT")); }

TTableAvar::TTableAvar(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("avar")); }

TTableFvar::TTableFvar(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("fvar")); }

TTableGvar::TTableGvar(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("gvar")); }

TTableMVAR::TTableMVAR(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("MVAR")); }

TTableHVAR::TTableHVAR(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("HVAR")); }

TTableVVAR::TTableVVAR(const TTag& aTableTag) : TTableStream(aTableTag) { CheckTableTag(*this, TTag("VVAR")); }

}  // namespace vf
