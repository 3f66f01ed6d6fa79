// The main of pelto_tests: gtest's, with the run's own temporary folder.

#include <gtest/gtest.h>

#include "support/TestSupport.h"

int main(int argc, char** argv) {
  pelto::test::UseOwnTemporaryFolder();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
