/*
 * Keeps the program's settings as a JSON object in a file of the settings folder. Loading parses
 * the text, copies each usable value into its member and then runs AfterLoad, which fills empty
 * folders and unpacks the recent-files list. Saving goes the other way: BeforeSave packs that list
 * into a string member, Store writes the members and the text replaces the file. Load and save
 * swallow exceptions, so a caller gets no error from either.
 */
#include "foundation/appsettings.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "foundation/base64.h"
#include "foundation/datetime.h"
#include "foundation/singleton.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace vf {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Each member is taken only when the file holds a value of its kind; a value
// of another kind or out of range is skipped and the member keeps its value.
void Take(const nlohmann::json& aObject, const char* aName, bool& aValue) {
  auto it = aObject.find(aName);
  if (it != aObject.end() && it->is_boolean()) aValue = it->get<bool>();
}

// The parser holds non-negative numbers as unsigned, so these are compared before the cast; a huge
// value would otherwise turn negative. aValue may be written even when the result is false, for
// example with -5 for an ordinal, which is why the callers pass a scratch variable. A number
// written as 1.0 is not an integer and is refused.
bool TakeInteger(const nlohmann::json& aObject, const char* aName, int64_t aMin, int64_t aMax, int64_t& aValue) {
  auto it = aObject.find(aName);
  if (it == aObject.end() || !it->is_number_integer()) return false;
  if (it->is_number_unsigned()) {
    const uint64_t u = it->get<uint64_t>();
    if (u > static_cast<uint64_t>(aMax)) return false;
    aValue = static_cast<int64_t>(u);
  } else {
    aValue = it->get<int64_t>();
  }
  return aValue >= aMin && aValue <= aMax;
}

void Take(const nlohmann::json& aObject, const char* aName, int32_t& aValue) {
  int64_t v;
  if (TakeInteger(aObject, aName, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
    aValue = static_cast<int32_t>(v);
}

// Store writes colours as signed 32-bit numbers, so both forms are accepted: -16777216 and
// 4278190080 give the same 0xFF000000.
void TakeColour(const nlohmann::json& aObject, const char* aName, uint32_t& aValue) {
  int64_t v;
  if (TakeInteger(aObject, aName, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), v))
    aValue = static_cast<uint32_t>(v);
}

// Valid values are 0 to aCount - 1; with a count of 3, a stored 3 leaves the member unchanged.
void TakeOrdinal(const nlohmann::json& aObject, const char* aName, int32_t aCount, int32_t& aValue) {
  int64_t v;
  if (TakeInteger(aObject, aName, 0, aCount - 1, v)) aValue = static_cast<int32_t>(v);
}

void Take(const nlohmann::json& aObject, const char* aName, double& aValue) {
  auto it = aObject.find(aName);
  if (it != aObject.end() && it->is_number()) aValue = it->get<double>();
}

void Take(const nlohmann::json& aObject, const char* aName, std::string& aValue) {
  auto it = aObject.find(aName);
  if (it != aObject.end() && it->is_string()) aValue = it->get<std::string>();
}

void Take(const nlohmann::json& aObject, const char* aName, char32_t& aValue) {
  auto it = aObject.find(aName);
  if (it == aObject.end() || !it->is_string()) return;
  const std::u32string text = Utf8ToUtf32(it->get<std::string>());
  // Exactly one code point is required; an empty or longer text leaves the member as it was.
  if (text.size() == 1) aValue = text[0];
}

std::string CharText(char32_t aValue) { return Utf32ToUtf8(std::u32string(1, aValue)); }

// Gives an empty folder member aFolder, creating it; empties it again when that fails.
void DefaultFolder(std::string& aMember, const std::string& aFolder) {
  if (!aMember.empty()) return;
  aMember = aFolder;
  if (aFolder.empty() || !ForceFolders(aFolder)) aMember.clear();
}

}  // namespace

// ---- Base ----

std::string TBaseAppSettings::SettingsFileName() { return TSystemUtils::GetSettingsFolder() + "settings.json"; }

double& TBaseAppSettings::LastUpdateCheckValue() { return fNoLastUpdateCheck; }

void TBaseAppSettings::Assign(const nlohmann::json& aObject) {
  Take(aObject, "UpdateCheckInterval", UpdateCheckInterval);
  Take(aObject, "FactoryDefaults", FactoryDefaults);
}

void TBaseAppSettings::Store(nlohmann::ordered_json& aObject) const {
  aObject["UpdateCheckInterval"] = UpdateCheckInterval;
  aObject["FactoryDefaults"] = false;
}

void TBaseAppSettings::LoadFromJsonText(const std::string& aText) {
  try {
    std::string_view text = aText;
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    const nlohmann::json object = nlohmann::json::parse(text);
    // Valid JSON that is not an object assigns nothing, but the after-load step still runs.
    if (object.is_object()) Assign(object);
  } catch (...) {
    return;  // a malformed file: the after-load step does not run
  }
  try {
    AfterLoad();
  } catch (...) {
  }
}

void TBaseAppSettings::LoadFromFile() {
  try {
    const std::string file = SettingsFileName();
    if (!FileExists(file)) {
      // Without a file the members keep their values, yet the empty folders still need their
      // defaults.
      AfterLoad();
      return;
    }
    TMemoryStream stream;
    stream.LoadFromFile(file);
    LoadFromJsonText(std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())));
  } catch (...) {
  }
}

std::string TBaseAppSettings::SaveToJsonText() {
  // The reset asked for at start-up holds for the whole run (a save during
  // start-up, such as recording an update check, must not cancel it); the
  // file never carries it.
  BeforeSave();
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  Store(object);
  // Text that is not valid UTF-8 is written with replacement characters; the default handler would
  // throw and the whole save would be lost.
  return std::string(kBom) + object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void TBaseAppSettings::SaveToFile() {
  try {
    const std::string text = SaveToJsonText();
    // The folder and the file are given access for the owner only.
    ForceFolders(TSystemUtils::GetSettingsFolder(), 0700);
    WriteFileReplacing(SettingsFileName(), text, 0600);
  } catch (...) {
  }
}

// A negative last value means that no check is recorded: the clock starts now and the answer is
// false. With an interval of 7 and a last value of 100, the answer is false at 105 and true at
// 107. The new time is saved before returning, so a due check counts as done once it has been
// reported.
bool TBaseAppSettings::NeedsUpdateCheck() {
  if (UpdateCheckInterval <= 0) return false;
  double& last = LastUpdateCheckValue();
  bool due = false;
  if (last >= 0) {
    if (NowDateTime() - last < UpdateCheckInterval) return false;
    due = true;
  }
  last = NowDateTime();
  SaveToFile();
  return due;
}

// ---- The program's settings ----

TAppSettings::TAppSettings() = default;

TAppSettings& AppSettings() { return TSingleton<TAppSettings>::Instance(); }

void TAppSettings::Assign(const nlohmann::json& aObject) {
  TBaseAppSettings::Assign(aObject);
// The member's name is also its JSON key, so renaming a member makes values stored under the old
// name unreadable. The macros are passed by kind, and their order must match the parameters of
// VF_APP_SETTINGS_MEMBERS both here and in Store.
#define VF_TAKE(Name, Default) Take(aObject, #Name, Name);
#define VF_TAKE_C(Name, Default) TakeColour(aObject, #Name, Name);
#define VF_TAKE_E(Name, Type, Count, Default) TakeOrdinal(aObject, #Name, Count, Name);
  VF_APP_SETTINGS_MEMBERS(VF_TAKE, VF_TAKE, VF_TAKE, VF_TAKE, VF_TAKE_C, VF_TAKE_E, VF_TAKE)
#undef VF_TAKE
#undef VF_TAKE_C
#undef VF_TAKE_E
  // The spacing factor was once stored as a Boolean: true and false read as
  // the factors 1 and 0.
  if (auto it = aObject.find("AutoMetricsOpticalFactor"); it != aObject.end() && it->is_boolean())
    AutoMetricsOpticalFactor = it->get<bool>() ? 1 : 0;
}

void TAppSettings::Store(nlohmann::ordered_json& aObject) const {
  TBaseAppSettings::Store(aObject);
#define VF_STORE(Name, Default) aObject[#Name] = Name;
#define VF_STORE_C(Name, Default) aObject[#Name] = static_cast<int32_t>(Name);
#define VF_STORE_E(Name, Type, Count, Default) aObject[#Name] = Name;
#define VF_STORE_H(Name, Default) aObject[#Name] = CharText(Name);
  VF_APP_SETTINGS_MEMBERS(VF_STORE, VF_STORE, VF_STORE, VF_STORE, VF_STORE_C, VF_STORE_E, VF_STORE_H)
#undef VF_STORE
#undef VF_STORE_C
#undef VF_STORE_E
#undef VF_STORE_H
}

void TAppSettings::AfterLoad() {
  const std::string personalFonts = TSystemUtils::PersonalFontsFolder();
  DefaultFolder(SaveDialogInitialDirNew, personalFonts);
  DefaultFolder(OpenDialogInitialDir, personalFonts);
  DefaultFolder(OpenDialogInitialDirUVS, personalFonts);
  DefaultFolder(OpenDialogInitialDirTransform, TSystemUtils::AppPath() + "Transform");
  // The lists are appended to when loading, and start-up loads more than once:
  // the stored lists replace what the object holds.
  fRecents.Clear();
  if (Recents64B.empty()) return;
  try {
    std::vector<uint8_t> bytes;
    if (!TryDecodeBase64(Recents64B, bytes)) throw EReadError("Recents64B is not Base64");
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    fRecents.LoadFromStream(stream);
  } catch (...) {
    // A damaged list may fail halfway through, so the entries read up to then are dropped too.
    fRecents.Clear();
  }
}

// Has to run before Store, which writes Recents64B and not fRecents; otherwise the file would get
// the list as it was last packed or loaded.
void TAppSettings::BeforeSave() {
  TMemoryStream stream;
  fRecents.SaveToStream(stream);
  Recents64B = EncodeBase64(stream.Bytes(), 76);
}

}  // namespace vf
