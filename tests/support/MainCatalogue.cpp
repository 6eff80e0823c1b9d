#include <gtest/gtest.h>
#include <QCoreApplication>

#include "support/JapaneseMessages.h"

// The engine's tests read its messages in the catalogue's Japanese, as the
// window shows them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tarnick::testsupport::UseJapaneseMessages();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
