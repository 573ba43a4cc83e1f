/*
 * Keeps named texts in a JSON file with one object per key. Nothing is held in memory between
 * calls: a read parses the whole file, and a change loads it, edits the map and saves it whole.
 * Load and Save are therefore the only places that know the file format.
 */
#include "platform/keystore.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"

namespace vf {

TKeyStore::TKeyStore(std::string aFileName) : fFileName(std::move(aFileName)) {}

TKeyStore::TKeys TKeyStore::Load() const {
  TKeys keys;
  const int64_t size = FileSizeOf(fFileName);
  // Also covers the -1 of a file that cannot be read.
  if (size <= 0 || size > kMaxFileSize) return keys;
  std::ifstream in(fFileName, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, a syntax error yields a discarded value, which is not an object
  // and so reads as an empty store.
  const nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
  if (!root.is_object()) return keys;
  for (const auto& [key, values] : root.items()) {
    if (!values.is_object()) continue;
    // Creates the key before its values are read, so a key without values survives loading and
    // saving.
    auto& target = keys[key];
    for (const auto& [name, value] : values.items())
      if (value.is_string()) target[name] = value.get<std::string>();
  }
  return keys;
}

bool TKeyStore::Save(const TKeys& aKeys) {
  // Keeps insertion order, which here is the sorted order of the map, so equal stores give equal
  // text.
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  for (const auto& [key, values] : aKeys) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : values) object[name] = value;
    root[key] = std::move(object);
  }
  const std::string folder = std::filesystem::path(fFileName).parent_path().string();
  // A bare file name has no parent and needs no folder. New folders are open to the user alone,
  // like the file with its mode 0600.
  if (!folder.empty() && !ForceFolders(folder, 0700)) return false;
  try {
    // Invalid UTF-8 in a value is replaced rather than refused.
    WriteFileReplacing(fFileName, root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace), 0600);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// aValue keeps its former contents when the result is false.
bool TKeyStore::ReadString(const std::string& aKey, const std::string& aName, std::string& aValue) const {
  const TKeys keys = Load();
  const auto key = keys.find(aKey);
  if (key == keys.end()) return false;
  const auto value = key->second.find(aName);
  if (value == key->second.end()) return false;
  aValue = value->second;
  return true;
}

bool TKeyStore::WriteString(const std::string& aKey, const std::string& aName, const std::string& aValue) {
  TKeys keys = Load();
  keys[aKey][aName] = aValue;
  return Save(keys);
}

// Removing the last value leaves the key in place, so KeyExists still finds it. False means either
// that nothing was there to delete, in which case the file is not written, or that saving failed.
bool TKeyStore::DeleteValue(const std::string& aKey, const std::string& aName) {
  TKeys keys = Load();
  const auto key = keys.find(aKey);
  if (key == keys.end() || key->second.erase(aName) == 0) return false;
  return Save(keys);
}

bool TKeyStore::DeleteKey(const std::string& aKey) {
  TKeys keys = Load();
  if (keys.erase(aKey) == 0) return false;
  return Save(keys);
}

bool TKeyStore::KeyExists(const std::string& aKey) const { return Load().count(aKey) != 0; }

std::vector<std::string> TKeyStore::ValueNames(const std::string& aKey) const {
  std::vector<std::string> names;
  const TKeys keys = Load();
  const auto key = keys.find(aKey);
  if (key != keys.end())
    for (const auto& [name, value] : key->second) names.push_back(name);
  return names;
}

}  // namespace vf
