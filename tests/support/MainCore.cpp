#include <gtest/gtest.h>
#include <QCoreApplication>

// Tests of the command line program run its batches in process: they need
// the event loop the program has, and no display.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
