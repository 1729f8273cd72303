#include "core/logging/debug_print_tee.h"

#include "core/logging/api_logger.h"

#include <QtGlobal>

#include <atomic>

namespace vintorra {

namespace {

std::atomic<QtMessageHandler> g_previous{nullptr};

void tee(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // (Qt hands back its default handler; calling qt_message_output here would come back to us.)
    if (QtMessageHandler previous = g_previous.load()) previous(type, context, message);
    ApiLogger::writeRaw(message);
}

} // namespace

void installDebugPrintTee() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    g_previous.store(qInstallMessageHandler(&tee));
}

} // namespace vintorra
