/*
 * Swaps in a Qt message handler that stores each message in a list, and puts the earlier handler
 * back on destruction. The list and the chained handler are function statics, because Qt takes a
 * plain function pointer that can't carry an object.
 */
#include "log_capture.h"

namespace vintorra::testing {

namespace {

QStringList &captured() {
    static QStringList lines;
    return lines;
}
QtMessageHandler &chained() {
    static QtMessageHandler handler = nullptr;
    return handler;
}
bool &echo() {
    // Set VINTORRA_TEST_LOG=1 to see the captured lines on the console too.
    static bool on = qEnvironmentVariableIntValue("VINTORRA_TEST_LOG") == 1;
    return on;
}

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    captured().append(message);
    if (echo() && chained()) chained()(type, context, message);
}

} // namespace

LogCapture::LogCapture() {
    // Emptied before the handler goes in, so the capture starts without older lines.
    captured().clear();
    m_previous = qInstallMessageHandler(capture);
    chained() = m_previous;
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    captured().clear();
}

const QStringList &LogCapture::lines() const { return captured(); }

bool LogCapture::contains(const QString &fragment) const { return count(fragment) > 0; }

// Counts matching lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::count(const QString &fragment) const {
    int n = 0;
    for (const auto &line : captured())
        if (line.contains(fragment)) ++n;
    return n;
}

void LogCapture::clear() { captured().clear(); }

} // namespace vintorra::testing
