// The invalid mark combinations of Arabic, Hebrew, Thai and Lao: one counter
// per group of marks that may occur only once on a base (Arabic: nor an
// above and a below vowel together). The script segment inserts a dotted
// circle before a mark that breaks the rule and before a mark with no base.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TAbstractInvalidCombiningMarks : public TObjectEx {
public:
  std::string ClassName() const override { return "TAbstractInvalidCombiningMarks"; }
  virtual void Reset();
  // Counts the mark in its group; a code point in no group is not counted.
  virtual void AddMark(int32_t aCodepoint);
  // Every counter at most 1.
  virtual bool IsValid() const;
  int32_t Counter(int aGroup) const { return fCounters.at(static_cast<size_t>(aGroup)); }
  int GroupCount() const { return static_cast<int>(fGroups.size()); }

protected:
  void SetGroups(std::vector<std::vector<int32_t>> aGroups);

private:
  std::vector<std::vector<int32_t>> fGroups;
  std::vector<int32_t> fCounters;
};

class TInvalidCombiningMarksArabic : public TAbstractInvalidCombiningMarks {
public:
  TInvalidCombiningMarksArabic();
  std::string ClassName() const override { return "TInvalidCombiningMarksArabic"; }
  bool IsValid() const override;
};

class TInvalidCombiningMarksHebrew : public TAbstractInvalidCombiningMarks {
public:
  TInvalidCombiningMarksHebrew();
  std::string ClassName() const override { return "TInvalidCombiningMarksHebrew"; }
};

class TInvalidCombiningMarksThai : public TAbstractInvalidCombiningMarks {
public:
  TInvalidCombiningMarksThai();
  std::string ClassName() const override { return "TInvalidCombiningMarksThai"; }
};

class TInvalidCombiningMarksLao : public TAbstractInvalidCombiningMarks {
public:
  TInvalidCombiningMarksLao();
  std::string ClassName() const override { return "TInvalidCombiningMarksLao"; }
};

// The table of the script (arab, hebr, thai, "lao "); nullptr for others.
std::unique_ptr<TAbstractInvalidCombiningMarks> InvalidCombiningMarksFor(uint32_t aScript);

}  // namespace vf
