// The tables kept as their raw bytes. The layout tables and CFF2 count as
// empty when they hold no bytes; GSUB and GPOS also carry the largest context
// their lookups need (for OS/2's usMaxContext). The others never count as
// empty. Each class refuses to be created for a tag other than its own.
#pragma once

#include "fontdata/fonttable.h"

namespace vf {


class TTableGSUB : public TStreamTable {
public:
  explicit TTableGSUB(const TTag& aTableTag = TTag("GSUB"));
  bool IsEmpty() const override { return const_cast<TMemoryStream&>(fStream).Size() == 0; }
  int MaxContext() const { return fMaxContext; }
  void SetMaxContext(int aValue) { fMaxContext = aValue; }

private:
  int fMaxContext = 0;
};

class TTableGPOS : public TStreamTable {
public:
  explicit TTableGPOS(const TTag& aTableTag = TTag("GPOS"));
  bool IsEmpty() const override { return const_cast<TMemoryStream&>(fStream).Size() == 0; }
  int MaxContext() const { return fMaxContext; }
  void SetMaxContext(int aValue) { fMaxContext = aValue; }

private:
  int fMaxContext = 0;
};

class TTableGDEF : public TStreamTable {
public:
  explicit TTableGDEF(const TTag& aTableTag = TTag("GDEF"));
  bool IsEmpty() const override { return const_cast<TMemoryStream&>(fStream).Size() == 0; }
};

class TTableCFF2 : public TStreamTable {
public:
  explicit TTableCFF2(const TTag& aTableTag = TTag("CFF2"));
  bool IsEmpty() const override { return const_cast<TMemoryStream&>(fStream).Size() == 0; }
};

class TTableGlyf : public TStreamTable {
public:
  explicit TTableGlyf(const TTag& aTableTag = TTag("glyf"));
};

class TTableSTAT : public TStreamTable {
public:
  explicit TTableSTAT(const TTag& aTableTag = TTag("STAT"));
};

class TTableAvar : public TStreamTable {
public:
  explicit TTableAvar(const TTag& aTableTag = TTag("avar"));
};

class TTableFvar : public TStreamTable {
public:
  explicit TTableFvar(const TTag& aTableTag = TTag("fvar"));
};

class TTableGvar : public TStreamTable {
public:
  explicit TTableGvar(const TTag& aTableTag = TTag("gvar"));
};

class TTableMVAR : public TStreamTable {
public:
  explicit TTableMVAR(const TTag& aTableTag = TTag("MVAR"));
};

class TTableHVAR : public TStreamTable {
public:
  explicit TTableHVAR(const TTag& aTableTag = TTag("HVAR"));
};

class TTableVVAR : public TStreamTable {
public:
  explicit TTableVVAR(const TTag& aTableTag = TTag("VVAR"));
};

}  // namespace vf
