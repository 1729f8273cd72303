#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

class Clock;
class ClockTimer;

// The optional log file: lines are buffered in memory and appended to "<folder>/quorvalin.log"
// every 2 seconds; once the file reaches 5 MiB it becomes "quorvalin.log.1" (the one backup) and a
// new live file starts.
//
// The bound holds whatever callers write: a line longer than logbounds::kMaxLineChars is cut, and
// what one flush may append is capped at kMaxBufferChars; lines past the cap are dropped and
// counted in a note, so neither one line nor a burst of them can grow the file past its size.
//
// File work runs on one background thread, one job after another, so appends keep their order and
// the UI thread never waits for the disk. `write` may be called from any thread (the debug-print tee
// runs wherever a line is printed); everything else belongs to the UI thread.
class FileLogSink {
public:
    static constexpr qint64 kMaxFileSize = 5'242'880;
    static constexpr int kFlushIntervalMs = 2000;
    static constexpr qsizetype kMaxBufferChars = 1024 * 1024;

    // Creates the folder (with its parents) when missing; throws std::runtime_error when it cannot.
    FileLogSink(QString folderPath, Clock &clock);
    ~FileLogSink();
    FileLogSink(const FileLogSink &) = delete;
    FileLogSink &operator=(const FileLogSink &) = delete;

    // Buffers the line (cut when too long; dropped while the buffer is full); after close() lines
    // are dropped. Never touches the disk.
    void write(const QString &line);

    // Appends what was buffered (the buffer is taken at once, so overlapping flushes never write a
    // line twice) and rotates when the file has grown to the limit. Completes when this and every
    // earlier file job is done. File failures are swallowed: the taken text is lost.
    QCoro::Task<> flush();
    // Stops the timer, drops later lines and awaits one last flush.
    QCoro::Task<> close();
    // The same for the end of the process, where no event loop runs any more: blocks until every
    // line written so far is in the file.
    void closeAndWait();
    // Drops buffered lines and deletes both files; the sink stays open.
    QCoro::Task<> clear();

    // The live file (even before it exists), then the backup when it exists.
    QStringList allLogPaths() const;

    const QString &folderPath() const { return m_folder; }
    QString liveFilePath() const;
    QString backupFilePath() const;

private:
    QString takeBuffer();

    QString m_folder;
    std::unique_ptr<ClockTimer> m_timer;
    mutable QMutex m_mutex;  // guards the buffer and the closed flag
    QString m_buffer;
    qint64 m_droppedLines = 0;  // since the last flush, for lack of room
    bool m_closed = false;
};

} // namespace vintorra
