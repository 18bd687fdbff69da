// The process's peak resident memory so far, for the load benchmarks of both sides.
#pragma once
#include <fstream>
#include <string>

// VmHWM of /proc/self/status, in megabytes (0 where it cannot be read).
inline double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
