#pragma once

#include "core/logging/log_level.h"
#include "core/logging/logger_interface.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiException;
class Clock;

// The levelled logger features write to. Lines go to standard output and, while the file log is on,
// to the process-wide FileLogSink. Lines below the minimum level are dropped before anything is
// formatted; a line longer than logbounds::kMaxLineChars is cut. Immutable; the compiled-in instance
// (in ApiConfig::production) lets only errors through.
class ApiLogger : public LoggerInterface {
public:
    // `clock` supplies the time of each line (the system time without one) and must outlive the logger.
    explicit ApiLogger(LogLevel level = LogLevel::error, bool verbose = false, const Clock *clock = nullptr);

    LogLevel level() const { return m_level; }
    bool verbose() const { return m_verbose; }
    // Whether a line of this level is written at all; ask before building a costly message.
    bool keeps(LogLevel level) const { return level >= m_level; }

    void debug(const QString &message) const { log(LogLevel::debug, message); }
    void info(const QString &message) const { log(LogLevel::info, message); }
    void warning(const QString &message) const { log(LogLevel::warning, message); }
    void error(const QString &message) const { log(LogLevel::error, message); }

    // An error block: the message, then the exception's type, message, code and underlying error,
    // the context as JSON (pretty when verbose) and, when verbose, the first 10 stack-trace lines.
    void logError(const QString &message, const ApiException *exception = nullptr,
                  const std::optional<QJsonObject> &context = std::nullopt,
                  const std::optional<QString> &stackTrace = std::nullopt) const;

    void logDebug(const QString &message) const override { debug(message); }
    void logInfo(const QString &message) const override { info(message); }
    void logErrorMessage(const QString &message) const override { error(message); }

    // "[<local time>] <icon> <message>"; the time as 2026-01-15T12:00:00.000.
    QString formatLine(LogLevel level, const QString &message) const;
    static QString icon(LogLevel level);

    // --- The process-wide file log (one sink, shared by every logger) ---------------------------
    // The stored switch of the file log ("true" when on): read at start-up, written by the
    // debug-logs screen.
    static constexpr char kFileLoggingSettingKey[] = "debug_file_logging_enabled";

    // Closes the active sink (awaiting its last flush), then opens one on the folder. A folder that
    // cannot be created fails the call and leaves the file log off. Without a clock the flush timer
    // runs on the system clock; a given clock must outlive the sink.
    static QCoro::Task<> enableFileLogging(QString folderPath, Clock *clock = nullptr);
    static QCoro::Task<> disableFileLogging();
    // At the end of the process: closes the file log and blocks until every line logged so far is
    // in the file (the periodic flush would lose the last two seconds).
    static void finishFileLogging();
    static QCoro::Task<> flushLogs();
    static QCoro::Task<> clearLogs();
    static QStringList allLogPaths();
    // Puts the line into the file unchanged (no time, no icon); not printed; dropped while the file
    // log is off. Safe from any thread.
    static void writeRaw(const QString &line);
    static bool isFileLoggingEnabled();

private:
    void log(LogLevel level, const QString &message) const;

    const LogLevel m_level;
    const bool m_verbose;
    const Clock *m_clock;
};

} // namespace vintorra
