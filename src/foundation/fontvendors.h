// The registered font vendors: four-character vendor ids (the OS/2 table's
// achVendID) with the vendor's name, read from the vendor file "vendor.dat"
// or its built-in copy. Vendor-file lines are "id<TAB>name" or "id name";
// lines beginning with ";" are comments. The process-wide list is filled once
// at start-up and read-only afterwards.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TStream;

class TFontVendor {
public:
  std::string Id;  // exactly four characters, blank-padded
  std::string Name;
};

class TFontVendors : public TObjectEx {
public:
  void Clear() { TheFontVendorList.clear(); }
  void LoadFromFile(const std::string& Filename);
  // Reads the vendor-file format, then adds the fixed entries and sorts by id
  // ignoring case. Lines without a separator are skipped.
  void LoadFromStream(TStream& aStream);

  // The entry whose id equals aId exactly, -1 when none.
  int IndexOf(std::string_view aId) const;
  std::string GetVendor(std::string_view aId) const;
  const TFontVendor& Get(int aIndex) const { return *TheFontVendorList.at(static_cast<size_t>(aIndex)); }
  const TFontVendor& Items(int aIndex) const { return Get(aIndex); }
  int Count() const { return static_cast<int>(TheFontVendorList.size()); }
  // Pads the id to four characters; a known id gets the new name. Ids that
  // are blank after trimming are ignored.
  void AddVendor(std::string_view aId, std::string_view aName);

private:
  std::vector<std::unique_ptr<TFontVendor>> TheFontVendorList;
};

// The built-in copy of "vendor.dat".
extern const std::string_view BuiltInVendorList;

const TFontVendors& FontVendors();
// Start-up only: the process-wide list as the loader fills it.
TFontVendors& MutableFontVendors();

}  // namespace vf
