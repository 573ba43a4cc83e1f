// The tables kept as their raw bytes. The layout tables and CFF2 count as
// empty when they hold no bytes; GSUB and GPOS also carry the largest context
// their lookups need (for OS/2's usMaxContext). The others never count as
// empty. Each class refuses to be created for a tag other than its own.
#pragma once

#include "fontdata/fonttable.h"

namespace vf {


class TTableGSUB : public TTableStream {
public:
  explicit TTableGSUB(const TTag& aTableTag = TTag("GSUB"));
  bool IsEmpty() const override { return const_cast<TMemoryStream&>(fStream).Size() == 0; }
  int MaxContext() const { return fMaxContext; }
  void SetMaxContext(int aValue) { fMaxContext = aValue; }

private:
  int fMaxContext = 0;
};

class TTableGPOS : public TTableStream {
public:
  explicit TTableGPOS(const TTag& aTableTag = TTag("GPOS"));
  bool IsEmpty() const override { return const_cast<TMemoryStream&>(fStream).Size() == 0; }
  int MaxContext() const { return fMaxContext; }
  void SetMaxContext(int aValue) { fMaxContext = aValue; }

private:
  int fMaxContext = 0;
};

class TTableGDEF : public TTableStream {
public:
  explicit TTableGDEF(const TTag& aTableTag = TTag("GDEF"));
  bool IsEmpty() const override { return const_cast<TMemoryStream&>(fStream).Size() == 0; }
};

class TTableCFF2 : public TTableStream {
public:
  explicit TTableCFF2(const TTag& aTableTag = TTag("CFF2"));
  bool IsEmpty() const override { return const_cast<TMemoryStream&>(fStream).Size() == 0; }
};

class TTableGlyf : public TTableStream {
public:
  explicit TTableGlyf(const TTag& aTableTag = TTag("glyf"));
};

class TTableSTAT : public TTableStream {
public:
  explicit TTableSTAT(const TTag& aTableTag = TTag("STAT"));
};

class TTableAvar : public TTableStream {
public:
  explicit TTableAvar(const TTag& aTableTag = TTag("avar"));
};

class TTableFvar : public TTableStream {
public:
  explicit TTableFvar(const TTag& aTableTag = TTag("fvar"));
};

class TTableGvar : public TTableStream {
public:
  explicit TTableGvar(const TTag& aTableTag = TTag("gvar"));
};

class TTableMVAR : public TTableStream {
public:
  explicit TTableMVAR(const TTag& aTableTag = TTag("MVAR"));
};

class TTableHVAR : public TTableStream {
public:
  explicit TTableHVAR(const TTag& aTableTag = TTag("HVAR"));
};

class TTableVVAR : public TTableStream {
public:
  explicit TTableVVAR(const TTag& aTableTag = TTag("VVAR"));
};

}  // namespace vf
