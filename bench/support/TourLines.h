// What a benchmark's child program says on its standard output, one line at a time, for the
// benchmark to read as it comes (see ChildProgram.h).
#pragma once

#include <cstdio>
#include <string>

#include "support/MainThreadProbe.h"

namespace tour {

inline void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// "<name> <longest gap> <most main-thread CPU in one gap>", in milliseconds.
inline void sayProbe(const std::string& name, const MainThreadProbe& probe) {
  char figures[64];
  std::snprintf(figures, sizeof figures, " %.2f %.2f", probe.longestGapMs(), probe.longestCpuMs());
  say(name + figures);
}

}  // namespace tour
