/*
 * Answers each question straight from the system, through sysinfo, statvfs, the environment and
 * /proc, and keeps no state between calls.
 */
#include "platform/systeminfo.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <cstdlib>
#include <fstream>

namespace vf {

int64_t SystemUpTimeSeconds() {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return -1;
  return static_cast<int64_t>(info.uptime);
}

bool DiskSpace(const std::string& aPath, uint64_t& aTotal, uint64_t& aFree) {
  struct statvfs st;
  if (statvfs(aPath.c_str(), &st) != 0) return false;
  // Block counts are in units of f_frsize; widening first keeps the product in 64 bits.
  aTotal = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  aFree = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

std::string UserLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset, so the next one is tried.
    if (!v || !*v) continue;
    std::string s(v);
    // "de_DE.UTF-8" and "de_DE@euro" both become "de_DE".
    if (auto cut = s.find_first_of(".@"); cut != std::string::npos) s.resize(cut);
    return s;
  }
  return {};
}

bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
  return false;
}

}  // namespace vf
