/*
 * Supplies the program's version details from a resource built in memory out of compile-time
 * numbers, in the layout of a Windows version resource. Callers name a file, and only the running
 * executable resolves to that resource; other files yield none. Two readers turn it into results:
 * one picks a few texts and splits the file version, the other also copies the numeric fields and
 * flags. The Program functions read the running executable once and keep the answer.
 */
#include "app/versioninfo.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace vf {

#ifndef VF_VERSION_MAJOR
// The four numbers fall back to 0 when the build does not define them, giving version 0.0.0.0.
#define VF_VERSION_MAJOR 0
#endif
#ifndef VF_VERSION_MINOR
#define VF_VERSION_MINOR 0
#endif
#ifndef VF_VERSION_PATCH
#define VF_VERSION_PATCH 0
#endif
#ifndef VF_BUILD_NUMBER
#define VF_BUILD_NUMBER 0
#endif

namespace {

constexpr const char* kFixedBlock = "040904E4";  // U.S. English, code page 1252

std::string DottedVersion(const TVersionRec& r) { return r.ToString(); }

// Splits at dots into at most aMax parts, the last taking the rest: "1.2.3.4.5" with 4 gives "1",
// "2", "3" and "4.5". Even an empty text yields one part, so parts[0] is always there.
std::vector<std::string> SplitDots(const std::string& s, size_t aMax) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < aMax) {
    const size_t dot = s.find('.', start);
    if (dot == std::string::npos) break;
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
  parts.push_back(s.substr(start));
  return parts;
}

// Builds the key of a string block: language 0x0409 and code page 1252 (0x04E4) give "040904E4".
// The buffer holds eight digits and the closing zero.
std::string Hex8(uint16_t aLanguage, uint16_t aCodePage) {
  char text[9];
  std::snprintf(text, sizeof text, "%04X%04X", aLanguage, aCodePage);
  return text;
}

// The resource of a named file: only the program's own file has one.
const TVersionResource* ResourceOf(const std::string& aFileName) {
  struct stat a {}, b {};
  const std::string own = OwnFileName();
  if (aFileName.empty() || own.empty()) return nullptr;
  if (::stat(aFileName.c_str(), &a) != 0 || ::stat(own.c_str(), &b) != 0) return nullptr;
  // Compares device and inode instead of the path text, so a relative path or a link to the
  // executable is recognised too.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? &OwnVersionResource() : nullptr;
}

}  // namespace

uint64_t TVersionRec::Version() const {
  return (uint64_t{Major} << 48) | (uint64_t{Minor} << 32) | (uint64_t{Release} << 16) | Build;
}

std::string TVersionRec::ToString() const {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{Major}, unsigned{Minor}, unsigned{Release},
                unsigned{Build});
  return text;
}

const TVersionResource& OwnVersionResource() {
  // Built on the first call and shared afterwards, so pointers to it stay valid while the program
  // runs.
  static const TVersionResource resource = [] {
    TVersionResource r;
    r.FileVersion = {VF_VERSION_MAJOR, VF_VERSION_MINOR, VF_VERSION_PATCH, VF_BUILD_NUMBER};
    r.ProductVersion = r.FileVersion;
    r.FileOS = 0x40004;  // what a version resource of a desktop program says
    r.FileType = 1;      // an application
    // Must name the same language and code page as kFixedBlock, or ReadVersionInfo would not find
    // the texts.
    r.Translations = {{0x0409, 1252}};
    // The product version text has two parts only, while the numeric ProductVersion keeps all
    // four.
    const std::string product = std::to_string(VF_VERSION_MAJOR) + "." + std::to_string(VF_VERSION_MINOR);
    r.StringBlocks[kFixedBlock] = {
        {"CompanyName", "Quillstone"},
        {"FileDescription", "Vellumforge font editor"},
        {"FileVersion", DottedVersion(r.FileVersion)},
        {"InternalName", "vellumforge"},
        {"LegalCopyright", "Copyright \u00A9 Quillstone"},
        {"OriginalFilename", "vellumforge"},
        {"ProductName", "Vellumforge"},
        {"ProductVersion", product},
        {"Comments", "A font editor"},
    };
    return r;
  }();
  return resource;
}

// Follows the link Linux keeps to the running executable. On failure the name is empty, which
// ResourceOf answers with no resource.
std::string OwnFileName() {
  std::error_code ec;
  const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : own.string();
}

// Without a resource or the fixed block the texts stay empty; a missing name gives an empty text,
// not an error.
TFileVersionInfo ReadFileVersionInfo(const TVersionResource* aResource) {
  TFileVersionInfo info;
  if (aResource) {
    auto block = aResource->StringBlocks.find(kFixedBlock);
    if (block != aResource->StringBlocks.end()) {
      auto value = [&](const char* aName) {
        auto it = block->second.find(aName);
        return it == block->second.end() ? std::string() : it->second;
      };
      info.CompanyName = value("CompanyName");
      info.ProductName = value("ProductName");
      info.FileVersion = value("FileVersion");
      info.Version = value("ProductVersion");
      info.Copyright = value("LegalCopyright");
      info.Comments = value("Comments");
    }
  }
  info.FullProductName = info.ProductName + " " + info.Version;
  if (!info.FileVersion.empty()) {
    const std::vector<std::string> parts = SplitDots(info.FileVersion, 4);
    info.FileVersionWithoutBuild = parts[0];
    if (parts.size() > 1) info.FileVersionWithoutBuild += "." + parts[1];
    if (parts.size() > 2 && parts[2] != "0") info.FileVersionWithoutBuild += "." + parts[2];
    if (parts.size() > 3) info.FileBuildVersion = parts[3];
  }
  return info;
}

TFileVersionInfo ReadFileVersionInfo(const std::string& aFileName) { return ReadFileVersionInfo(ResourceOf(aFileName)); }

bool ReadVersionInfo(const TVersionResource* aResource, TVersionInfo& aInfo) {
  // Rejected before aInfo is touched. The false for missing translations further down comes after
  // the numeric fields are filled.
  if (!aResource || aResource->FixedPartSize != 52) return false;
  const TVersionResource& r = *aResource;
  aInfo.FileType = r.FileType;
  aInfo.FileSubType = r.FileSubType;
  aInfo.FileFlagsMask = r.FileFlagsMask;
  aInfo.FileFlags = r.FileFlags;
  aInfo.FileOS = r.FileOS;
  // A flag counts only if the mask marks its bit as valid. The bits below follow the field order
  // of FileFlagsEx, not their size.
  auto flag = [&](uint32_t aBit) { return (r.FileFlags & aBit) != 0 && (r.FileFlagsMask & aBit) != 0; };
  aInfo.FileFlagsEx = {flag(1), flag(4), flag(2), flag(8), flag(32)};
  aInfo.FileVersionEx = r.FileVersion;
  aInfo.ProductVersionEx = r.ProductVersion;
  aInfo.FileVersion = DottedVersion(r.FileVersion);
  aInfo.ProductVersion = DottedVersion(r.ProductVersion);
  if (r.Translations.empty()) return false;
  // The first translation is used unless U.S. English with code page 1252 is listed.
  auto chosen = r.Translations.front();
  for (const auto& t : r.Translations)
    if (t.first == 0x0409 && t.second == 1252) chosen = t;
  auto block = r.StringBlocks.find(Hex8(chosen.first, chosen.second));
  // Still a success: the versions formatted from the numbers above remain.
  if (block == r.StringBlocks.end()) return true;
  const std::pair<const char*, std::string*> fields[] = {
      {"Comments", &aInfo.Comments},
      {"CompanyName", &aInfo.CompanyName},
      {"FileDescription", &aInfo.FileDescription},
      {"FileVersion", &aInfo.FileVersion},
      {"InternalName", &aInfo.InternalName},
      {"LegalCopyright", &aInfo.LegalCopyright},
      {"LegalTrademarks", &aInfo.LegalTrademakrs},
      {"OriginalFilename", &aInfo.OriginalFilename},
      {"PrivateBuild", &aInfo.PrivateBuild},
      {"ProductName", &aInfo.ProductName},
      {"ProductVersion", &aInfo.ProductVersion},
      {"SpecialBuild", &aInfo.SpecialBuild},
  };
  for (const auto& [name, field] : fields) {
    auto it = block->second.find(name);
    if (it != block->second.end() && !it->second.empty()) *field = it->second;
  }
  return true;
}

bool ReadVersionInfo(const std::string& aFileName, TVersionInfo& aInfo) {
  return ReadVersionInfo(ResourceOf(aFileName), aInfo);
}

const TFileVersionInfo& ProgramFileVersionInfo() {
  static const TFileVersionInfo info = ReadFileVersionInfo(OwnFileName());
  return info;
}

const TVersionInfo& ProgramVersionInfo() {
  static const TVersionInfo info = [] {
    TVersionInfo v;
    // The result is not checked; if reading fails, the fields not filled keep their initial
    // values.
    ReadVersionInfo(OwnFileName(), v);
    return v;
  }();
  return info;
}

}  // namespace vf
