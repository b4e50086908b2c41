// Runs a shell command line and collects what it writes on standard output
// with its exit status: the command-line client's tests run the real program
// this way.
//
// Threading: any thread; each call runs a child process of its own.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zy::test {

struct ShellRun {
  int status = -1;  // the exit status; -1 when the command did not exit normally
  std::string out;  // standard output (and standard error where the command sends it there)
};

inline ShellRun RunShell(const std::string& command) {
  ShellRun r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace zy::test

// The command-line client reads the phone's stored settings and data folder
// only when it is built with Qt; tests of what those settings change skip
// in the build without it.
#if defined(ZY_CLI_HAS_SETTINGS)
#define ZY_REQUIRE_CLI_SETTINGS() (void)0
#else
#define ZY_REQUIRE_CLI_SETTINGS() \
  GTEST_SKIP() << "the client reads stored settings only when built with Qt"
#endif
