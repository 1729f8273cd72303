// Shared entry point of every test executable: a GUI application on the offscreen platform, so
// Qt Quick, fonts and timers behave as in the product, then GoogleTest.
#include <QGuiApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // Keep test output readable; components still log through the same handlers.
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("QuorvalinTests"));
    QGuiApplication::setOrganizationName(QStringLiteral("QuorvalinTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
