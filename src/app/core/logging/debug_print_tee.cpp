/*
 * Copies Qt's message output into the log file while the earlier handler keeps working, and tells
 * callers beforehand whether a debug line would be kept.
 */
#include "core/logging/debug_print_tee.h"

#include "core/logging/api_logger.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <atomic>

namespace vintorra {

namespace {

std::atomic<QtMessageHandler> g_previous{nullptr};
std::atomic<bool> g_installed{false};

void tee(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // (Qt hands back its default handler; calling qt_message_output here would come back to us.)
    if (QtMessageHandler previous = g_previous.load()) previous(type, context, message);
    ApiLogger::writeRaw(message);
}

} // namespace

void installDebugPrintTee() {
    // The exchange lets one caller through; installing twice would store tee as its own
    // predecessor and recurse without end.
    if (g_installed.exchange(true)) return;
    g_previous.store(qInstallMessageHandler(&tee));
}

bool isDebugPrintTeed() { return g_installed.load(std::memory_order_relaxed); }

bool isDebugLineKept(const ApiLogger *consoleLogger) {
    if (!QLoggingCategory::defaultCategory()->isDebugEnabled()) return false;
    if (consoleLogger && consoleLogger->keeps(LogLevel::debug)) return true;
    // Both are needed: without the handler, debug prints do not reach an open file log.
    return isDebugPrintTeed() && ApiLogger::isFileLoggingEnabled();
}

} // namespace vintorra
