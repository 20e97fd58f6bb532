// A test that cannot run on this machine skips; in CI (the environment variable CI is
// "true"), where every group is meant to run, it fails with the same reason instead, so a run
// that left a group out cannot pass. Use it where GTEST_SKIP would stand: in a test's body or
// its fixture's SetUp.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace korvel_test {

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace korvel_test

#define SKIP_UNLESS_CI(reason)                                                    \
  do {                                                                            \
    if (::korvel_test::InCi()) GTEST_FAIL() << "did not run in CI: " << (reason); \
    GTEST_SKIP() << (reason);                                                     \
  } while (false)
