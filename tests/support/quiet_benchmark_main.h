#pragma once

// The body of a benchmark program's main for state holders: a GUI application on the offscreen
// platform (their models follow it) and no log lines between the figures.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace vintorra::testing {

inline int runQuietBenchmarks(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vintorra::testing
