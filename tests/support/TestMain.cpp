// Runs the tests inside a QApplication. Widgets need one, and coroutine tests drive the
// event loop through test::await. Unit tests use the offscreen platform unless the
// caller chose another (the process tests leave the display to the processes they start).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
