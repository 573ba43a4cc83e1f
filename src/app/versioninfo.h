// The program's own version information and the version records of files.
//
// On this platform files carry no version resources; the program's own
// resource is compiled in from the build's version (CMake project version and
// the build number), with the strings in the U.S. English block (language
// 0409, code page 1252) as a version resource would hold them. Any other file
// has no version resource. Version reading never raises.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vf {

// The program's fixed-language version facts.
struct TFileVersionInfo {
  std::string FullProductName;
  std::string CompanyName;
  std::string ProductName;
  std::string FileVersion;
  std::string Version;
  std::string Copyright;
  std::string Comments;
  std::string FileVersionWithoutBuild;
  std::string FileBuildVersion;
};

struct TVersionRec {
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Release = 0;
  uint16_t Build = 0;
  // The four parts as one 64-bit value, Major in the high word.
  uint64_t Version() const;
  std::string ToString() const;
};

struct TFileFlagsEx {
  bool Debug = false;
  bool Patched = false;
  bool PreRelease = false;
  bool PrivateBuild = false;
  bool SpecialBuild = false;
};

// The complete version information of a file.
struct TVersionInfo {
  uint32_t FileType = 0;
  uint32_t FileSubType = 0;
  uint32_t FileFlagsMask = 0;
  uint32_t FileFlags = 0;
  uint32_t FileOS = 0;
  std::string Comments;
  std::string CompanyName;
  std::string FileDescription;
  std::string FileVersion;
  std::string InternalName;
  std::string LegalCopyright;
  std::string LegalTrademakrs;
  std::string OriginalFilename;
  std::string PrivateBuild;
  std::string ProductName;
  std::string ProductVersion;
  std::string SpecialBuild;
  TFileFlagsEx FileFlagsEx;
  TVersionRec FileVersionEx;
  TVersionRec ProductVersionEx;
};

// A version resource: the fixed part, the translation table (language, code
// page) and the string blocks keyed by language and code page as eight
// hexadecimal digits ("040904E4").
struct TVersionResource {
  uint32_t FixedPartSize = 52;
  TVersionRec FileVersion;
  TVersionRec ProductVersion;
  uint32_t FileFlagsMask = 0;
  uint32_t FileFlags = 0;
  uint32_t FileOS = 0;
  uint32_t FileType = 0;
  uint32_t FileSubType = 0;
  std::vector<std::pair<uint16_t, uint16_t>> Translations;
  std::map<std::string, std::map<std::string, std::string>> StringBlocks;
};

// The compiled-in resource of the program itself.
const TVersionResource& OwnVersionResource();
// The program's own file (the running executable).
std::string OwnFileName();

TFileVersionInfo ReadFileVersionInfo(const std::string& aFileName);
TFileVersionInfo ReadFileVersionInfo(const TVersionResource* aResource);
bool ReadVersionInfo(const std::string& aFileName, TVersionInfo& aInfo);
bool ReadVersionInfo(const TVersionResource* aResource, TVersionInfo& aInfo);

// The process-wide records, read from the program's file on first use.
const TFileVersionInfo& ProgramFileVersionInfo();
const TVersionInfo& ProgramVersionInfo();

}  // namespace vf
