// The reference for the start-up figures: the least a Qt Quick program does before its first frame.
// An empty window of the client's size, loaded from inline QML, prints "BARE_FIRST_FRAME <ms>" when
// its first frame is swapped.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1280; height: 800; visible: true }");
    const auto roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window) return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, sinceStart] {
        QObject::disconnect(window, &QQuickWindow::frameSwapped, nullptr, nullptr);
        std::printf("BARE_FIRST_FRAME %lld\n", static_cast<long long>(sinceStart.elapsed()));
        std::fflush(stdout);
    });
    return QGuiApplication::exec();
}
