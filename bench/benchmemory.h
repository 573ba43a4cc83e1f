// The process's resident memory, for the benchmarks' counters.
#pragma once

#include <unistd.h>

#include <cstdio>

namespace vf {

// The resident size of this process in MiB (0 when /proc cannot tell).
inline double ResidentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace vf
