// Runs the GUI tests inside a QApplication on Qt's offscreen platform.

#include <QApplication>

#include "base/at_exit.h"
#include "gtest/gtest.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Process-wide objects (the theme provider) go before the application.
  base::AtExitManager at_exit;
  return RUN_ALL_TESTS();
}
