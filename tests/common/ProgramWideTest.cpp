#include <gtest/gtest.h>

#include "common/ProgramWide.h"

namespace {

// A test sets a global its fixture has set already, and the composition root ends the
// store's scope before the run unwinds: each end gives back the value from before, not
// a null.
TEST(ProgramWideTest, EachEndPutsBackWhatTheGlobalHeldBefore) {
  int fixture_value = 1, test_value = 2, early_value = 3;
  int* global = nullptr;
  {
    const TProgramWide fixture(global, &fixture_value);
    {
      const TProgramWide test(global, &test_value);
      EXPECT_EQ(global, &test_value);
    }
    EXPECT_EQ(global, &fixture_value);
    TProgramWide early(global, &early_value);
    EXPECT_EQ(global, &early_value);
    early.End();
    EXPECT_EQ(global, &fixture_value);
  }
  EXPECT_EQ(global, nullptr);
}

}  // namespace
