#include "core/logging/api_logger.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/file_log_sink.h"
#include "core/logging/log_text.h"
#include "core/utils/clock.h"

#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>
#include <memory>

namespace vintorra {

namespace {

// The active sink. The pointer is guarded so that writeRaw from another thread never sees a sink
// being replaced; the sink itself guards its buffer.
struct SinkSlot {
    // Mirrors `sink != nullptr` for the hot "would anyone keep this line" checks, without the lock.
    // First member on purpose: placed after the mutex, GCC 12 at -O2 reports a false
    // stringop-overflow on the store in take().
    std::atomic<bool> active{false};
    QMutex mutex;
    std::shared_ptr<FileLogSink> sink;

    std::shared_ptr<FileLogSink> get() {
        QMutexLocker lock(&mutex);
        return sink;
    }
    std::shared_ptr<FileLogSink> take() {
        QMutexLocker lock(&mutex);
        active.store(false);
        return std::exchange(sink, nullptr);
    }
    void put(std::shared_ptr<FileLogSink> s) {
        QMutexLocker lock(&mutex);
        active.store(s != nullptr);
        sink = std::move(s);
    }
};

SinkSlot &slot() {
    static SinkSlot *s = new SinkSlot;  // lives to the end of the process
    return *s;
}

Clock &systemClock() {
    static SystemClock *clock = new SystemClock;
    return *clock;
}

// JSON with three spaces per level, the way the error block shows a context.
QString prettyJson(const QJsonObject &object) {
    const QString indented = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).trimmed();
    QStringList lines = indented.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        qsizetype spaces = 0;
        while (spaces < line.size() && line.at(spaces) == QLatin1Char(' ')) ++spaces;
        line = QString(spaces / 4 * 3, QLatin1Char(' ')) + line.mid(spaces);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ApiLogger::ApiLogger(LogLevel level, bool verbose, const Clock *clock)
    : m_level(level), m_verbose(verbose), m_clock(clock) {}

QString ApiLogger::icon(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return QStringLiteral("\U0001F50D");
    case LogLevel::info: return QStringLiteral("\u2139\uFE0F");
    case LogLevel::warning: return QStringLiteral("\u26A0\uFE0F");
    case LogLevel::error: return QStringLiteral("\u274C");
    }
    return QString();
}

QString ApiLogger::formatLine(LogLevel level, const QString &message) const {
    const QDateTime now = m_clock ? m_clock->now().toLocalTime() : QDateTime::currentDateTime();
    // QDateTime keeps milliseconds only, so the optional microsecond digits never apply.
    const QString time = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return QLatin1Char('[') + time + QStringLiteral("] ") + icon(level) + QLatin1Char(' ') + message;
}

void ApiLogger::log(LogLevel level, const QString &message) const {
    if (level < m_level) return;  // before the time is read or anything is built
    const QString line = formatLine(level, cutForLog(message, logbounds::kMaxLineChars));
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    if (auto sink = slot().get()) sink->write(line);
}

void ApiLogger::logError(const QString &message, const ApiException *exception,
                         const std::optional<QJsonObject> &context, const std::optional<QString> &stackTrace) const {
    QString text = QStringLiteral("\u274C ERROR: ") + message + QLatin1Char('\n');
    if (exception) {
        text += QStringLiteral("   Type: ") + exception->kindName() + QLatin1Char('\n');
        text += QStringLiteral("   Message: ") + exception->message() + QLatin1Char('\n');
        if (exception->code()) text += QStringLiteral("   Code: ") + *exception->code() + QLatin1Char('\n');
        if (exception->originalError())
            text += QStringLiteral("   Original: ") + *exception->originalError() + QLatin1Char('\n');
    }
    if (context && !context->isEmpty()) {
        const QString json = m_verbose ? prettyJson(*context)
                                       : QString::fromUtf8(QJsonDocument(*context).toJson(QJsonDocument::Compact));
        text += QStringLiteral("   Context:\n   ") + json + QLatin1Char('\n');
    }
    if (stackTrace && m_verbose) {
        text += QStringLiteral("   Stack trace:\n");
        const QStringList lines = stackTrace->split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size() && i < 10; ++i) text += QStringLiteral("   ") + lines[i] + QLatin1Char('\n');
    }
    log(LogLevel::error, text);
}

QCoro::Task<> ApiLogger::enableFileLogging(QString folderPath, Clock *clock) {
    // Close whatever is active, also a sink another enable installed while we waited.
    while (auto old = slot().take()) co_await old->close();
    slot().put(std::make_shared<FileLogSink>(std::move(folderPath), clock ? *clock : systemClock()));
}

QCoro::Task<> ApiLogger::disableFileLogging() {
    while (auto old = slot().take()) co_await old->close();
}

void ApiLogger::finishFileLogging() {
    while (auto sink = slot().take()) sink->closeAndWait();
}

QCoro::Task<> ApiLogger::flushLogs() {
    if (auto sink = slot().get()) co_await sink->flush();
}

QCoro::Task<> ApiLogger::clearLogs() {
    if (auto sink = slot().get()) co_await sink->clear();
}

QStringList ApiLogger::allLogPaths() {
    auto sink = slot().get();
    return sink ? sink->allLogPaths() : QStringList();
}

void ApiLogger::writeRaw(const QString &line) {
    if (auto sink = slot().get()) sink->write(line);
}

bool ApiLogger::isFileLoggingEnabled() { return slot().active.load(std::memory_order_relaxed); }

} // namespace vintorra
