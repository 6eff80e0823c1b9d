#include <gtest/gtest.h>
#include <QApplication>

#include "support/JapaneseMessages.h"

// Widget tests run offscreen unless the caller chose a platform, and under
// a Japanese messages locale: the windows' texts are the described ones.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tarnick::testsupport::UseJapaneseMessages();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
