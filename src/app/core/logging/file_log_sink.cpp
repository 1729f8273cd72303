#include "core/logging/file_log_sink.h"

#include "core/logging/log_text.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace vintorra {

namespace {

const QString kLiveName = QStringLiteral("quorvalin.log");
const QString kBackupName = QStringLiteral("quorvalin.log.1");

// One thread for all file jobs of every sink: jobs run strictly in the order they were queued.
// Left alive to the end of the process, like the log itself.
QThreadPool &fileJobs() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

void appendAndRotate(const QString &folder, const QByteArray &text) {
    // The folder may have been deleted while the log was on (the debug-logs screen, the user):
    // make it again rather than losing every later line.
    if (!QDir().mkpath(folder)) return;
    const QString live = folder + QLatin1Char('/') + kLiveName;
    QFile file(live);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const bool written = file.write(text) == text.size();
    const qint64 size = file.size();
    file.close();
    if (!written || size < FileLogSink::kMaxFileSize) return;
    const QString backup = folder + QLatin1Char('/') + kBackupName;
    if (QFile::exists(backup) && !QFile::remove(backup)) return;
    QFile::rename(live, backup);
}

void removeFiles(const QString &folder) {
    for (const QString &name : {kLiveName, kBackupName}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFile::exists(path) && !QFile::remove(path)) return;
    }
}

// Queues a job; built outside the coroutines, since GCC 12 destroys a capturing lambda that is a
// temporary of a co_await expression twice.
QFuture<void> queueAppend(const QString &folder, const QString &text) {
    return QtConcurrent::run(&fileJobs(), [folder, bytes = text.toUtf8()] {
        if (!bytes.isEmpty()) appendAndRotate(folder, bytes);
    });
}

QFuture<void> queueRemove(const QString &folder) {
    return QtConcurrent::run(&fileJobs(), [folder] { removeFiles(folder); });
}

} // namespace

FileLogSink::FileLogSink(QString folderPath, Clock &clock) : m_folder(std::move(folderPath)) {
    if (!QDir().mkpath(m_folder))
        throw std::runtime_error(QStringLiteral("Cannot create log folder %1").arg(m_folder).toStdString());
    m_timer = clock.periodicTimer(Millis{kFlushIntervalMs});
    // A timer flush is never awaited; an earlier one may still be running.
    QObject::connect(m_timer.get(), &ClockTimer::timeout, m_timer.get(), [this] { spawn(flush(), "log flush"); });
    m_timer->start();
}

FileLogSink::~FileLogSink() = default;

QString FileLogSink::liveFilePath() const { return m_folder + QLatin1Char('/') + kLiveName; }
QString FileLogSink::backupFilePath() const { return m_folder + QLatin1Char('/') + kBackupName; }

void FileLogSink::write(const QString &line) {
    const QString kept = cutForLog(line, logbounds::kMaxLineChars);
    QMutexLocker lock(&m_mutex);
    if (m_closed) return;
    if (m_buffer.size() + kept.size() >= kMaxBufferChars) {
        ++m_droppedLines;
        return;
    }
    m_buffer += kept;
    m_buffer += QLatin1Char('\n');
}

QString FileLogSink::takeBuffer() {
    QMutexLocker lock(&m_mutex);
    QString taken = std::exchange(m_buffer, QString());
    if (m_droppedLines > 0) {
        taken += QStringLiteral("[log] %1 lines dropped: written faster than the log file keeps them\n").arg(m_droppedLines);
        m_droppedLines = 0;
    }
    return taken;
}

QCoro::Task<> FileLogSink::flush() {
    // Queued even when there is nothing to write, so that completion means every earlier append is
    // on disk. Nothing after the wait touches `this`: the sink may be gone by then.
    const QFuture<void> done = queueAppend(m_folder, takeBuffer());
    co_await done;
}

QCoro::Task<> FileLogSink::close() {
    {
        QMutexLocker lock(&m_mutex);
        m_closed = true;
    }
    m_timer.reset();
    co_await flush();
}

void FileLogSink::closeAndWait() {
    {
        QMutexLocker lock(&m_mutex);
        m_closed = true;
    }
    m_timer.reset();
    queueAppend(m_folder, takeBuffer());
    // The whole queue, not this one job: waiting on the job's future could run it on this thread
    // beside an earlier append still running on the file thread.
    fileJobs().waitForDone();
}

QCoro::Task<> FileLogSink::clear() {
    takeBuffer();
    const QFuture<void> done = queueRemove(m_folder);
    co_await done;
}

QStringList FileLogSink::allLogPaths() const {
    QStringList paths{liveFilePath()};
    if (QFileInfo::exists(backupFilePath())) paths << backupFilePath();
    return paths;
}

} // namespace vintorra
