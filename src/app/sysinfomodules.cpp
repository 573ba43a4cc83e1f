/*
 * Reads memory and operating-system details from Linux and writes them as ini sections. Each
 * module reads its figures in Update, which its constructor already calls, and ToIni writes what
 * was last read without reading again. Modules are created by name through one shared factory,
 * which must first be filled by RegisterSystemInfoModules.
 */
#include "app/sysinfomodules.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <fstream>

#include "foundation/exceptionhandler.h"
#include "foundation/inifile.h"

namespace vf {

namespace {

// The user part of the address space on 64-bit Linux (47 bits) when no limit is set.
constexpr uint64_t kUserAddressSpace = uint64_t{1} << 47;

// to_chars ignores the locale, so the ini file gets a point as separator everywhere: 75 becomes
// 75.00. A number too long for the buffer yields 0.00.
std::string Fixed2(double aValue) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, aValue, std::chars_format::fixed, 2);
  return error == std::errc() ? std::string(text, end) : std::string("0.00");
}

// Capped at INT64_MAX, since a larger value would turn negative in the cast.
std::string Prefixed(uint64_t aValue) {
  return FormatPrefixedValue(1, 2, static_cast<int64_t>(std::min<uint64_t>(aValue, INT64_MAX))) + "B";
}

// Bytes of the process's mapped address space, from /proc/self/statm.
uint64_t ProcessVirtualSize() {
  // The first number in statm is the total size in pages; with pages of 4096 bytes, 1000 pages
  // make 4096000 bytes. If it cannot be read, pages is 0 and the result is 0.
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::string OsReleaseName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  // A line of 4096 characters or more ends the search, and the name stays empty.
  while (std::getline(in, line) && line.size() < 4096) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string value = line.substr(12);
    // Strips one matching pair of quotes; the size test keeps a lone quote from counting as both
    // ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

}  // namespace

// Expects Total and Free to be set. A total of 8 with 2 free gives 6 used and 75 percent; more
// free than total gives 0 instead of wrapping around.
void FinishMemoryInfo(TMemoryInfo& aInfo) {
  aInfo.Used = aInfo.Total >= aInfo.Free ? aInfo.Total - aInfo.Free : 0;
  aInfo.Percent = aInfo.Total ? static_cast<double>(aInfo.Used) / static_cast<double>(aInfo.Total) * 100.0 : 0.0;
}

void TSysInfoMemory::Update() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) RaiseError("Update: Failed to retrieve memory info");
  const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  // Widened before multiplying, so the product is computed in 64 bits even where unsigned long is
  // narrower.
  fPaged.Total = uint64_t{info.totalswap} * unit;
  fPaged.Free = uint64_t{info.freeswap} * unit;
  fPhysical.Total = uint64_t{info.totalram} * unit;
  fPhysical.Free = uint64_t{info.freeram} * unit;
  struct rlimit limit {};
  fVirtual.Total = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                       ? static_cast<uint64_t>(limit.rlim_cur)
                       : kUserAddressSpace;
  const uint64_t mapped = ProcessVirtualSize();
  // Address space may exceed a limit lowered later, so the difference stops at 0.
  fVirtual.Free = fVirtual.Total > mapped ? fVirtual.Total - mapped : 0;
  for (TMemoryInfo* m : {&fPaged, &fPhysical, &fVirtual}) FinishMemoryInfo(*m);
}

void TSysInfoMemory::ToIni(TMemIniFile& aIniFile) {
  const std::pair<const char*, const TMemoryInfo*> sections[] = {
      {"memory.paged", &fPaged}, {"memory.physical", &fPhysical}, {"memory.virtual", &fVirtual}};
  for (const auto& [section, m] : sections) {
    aIniFile.WriteString(section, "total", std::to_string(m->Total));
    aIniFile.WriteString(section, "free", std::to_string(m->Free));
    aIniFile.WriteString(section, "used", std::to_string(m->Used));
    aIniFile.WriteString(section, "totalstr", Prefixed(m->Total));
    aIniFile.WriteString(section, "freestr", Prefixed(m->Free));
    aIniFile.WriteString(section, "usedstr", Prefixed(m->Used));
    aIniFile.WriteString(section, "percent", Fixed2(m->Percent));
  }
}

void TSysInfoOS::Update() {
  struct utsname name {};
  // If uname fails, the four strings keep their former contents.
  if (::uname(&name) == 0) {
    fSystem = name.sysname;
    fRelease = name.release;
    fVersion = name.version;
    fMachine = name.machine;
  }
  fPrettyName = OsReleaseName();
}

void TSysInfoOS::ToIni(TMemIniFile& aIniFile) {
  aIniFile.WriteString("os", "system", fSystem);
  aIniFile.WriteString("os", "release", fRelease);
  aIniFile.WriteString("os", "version", fVersion);
  aIniFile.WriteString("os", "machine", fMachine);
  aIniFile.WriteString("os", "name", fPrettyName);
}

// Built on the first call, so it is ready whenever a caller first needs it.
TSystemInfoFactoryClass& TSystemInfoFactory() {
  static TSystemInfoFactoryClass factory;
  return factory;
}

// Calling this twice without unregistering raises, because a name can be registered only once.
void RegisterSystemInfoModules() {
  TSystemInfoFactory().RegisterClass("memory", &TSysInfoMemory::Create);
  TSystemInfoFactory().RegisterClass("os", &TSysInfoOS::Create);
}

void UnregisterSystemInfoModules() {
  // By name, a missing entry raises; by procedure, as below, only an empty factory does.
  TSystemInfoFactory().UnRegisterClass("memory");
  TSystemInfoFactory().UnRegisterClass(&TSysInfoOS::Create);
}

}  // namespace vf
