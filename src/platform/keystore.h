// The per-user key store: named keys (texts such as
// "Software\Quillstone\Vellumforge\15.0\Position\Main Window") holding named
// text values, kept in one JSON file. Every write goes to a temporary file in
// the same folder that is then renamed over the store, so the file on disk is
// always either the old or the new store. A missing, oversized or corrupt file
// reads as an empty store. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vf {

class TKeyStore {
public:
  explicit TKeyStore(std::string aFileName);

  const std::string& FileName() const { return fFileName; }

  // False when the key or the value does not exist.
  bool ReadString(const std::string& aKey, const std::string& aName, std::string& aValue) const;
  // Creates the key (and the file's folder) when needed; false when the store
  // could not be written.
  bool WriteString(const std::string& aKey, const std::string& aName, const std::string& aValue);
  bool DeleteValue(const std::string& aKey, const std::string& aName);
  bool DeleteKey(const std::string& aKey);
  bool KeyExists(const std::string& aKey) const;
  // The value names of a key, sorted.
  std::vector<std::string> ValueNames(const std::string& aKey) const;

  // The largest store file that is read.
  static constexpr long long kMaxFileSize = 4 * 1024 * 1024;

private:
  using TKeys = std::map<std::string, std::map<std::string, std::string>>;
  TKeys Load() const;
  bool Save(const TKeys& aKeys);

  std::string fFileName;
};

}  // namespace vf
