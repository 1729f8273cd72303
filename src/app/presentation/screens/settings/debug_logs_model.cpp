/*
 * Backs the debug-logs page: it switches file logging, reports the size of the logs, saves copies
 * and clears them. The invokable methods only start the matching coroutine, which does the work
 * and reports through `changed` and `notice`. Size and copying both take the logger's list of
 * paths and fall back to the live file in the log folder when that list is empty. After an await
 * each coroutine checks that the model still exists.
 */
#include "presentation/screens/settings/debug_logs_model.h"

#include "core/logging/api_logger.h"
#include "core/utils/task.h"
#include "domain/repositories/storage_repository.h"
#include "platform/file_reveal_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace vintorra {

DebugLogsModel::DebugLogsModel(StorageRepository &storage, Clock &clock, FileRevealServiceInterface &reveal,
                               Folders folders, QObject *parent)
    : QObject(parent), m_storage(storage), m_clock(clock), m_reveal(reveal), m_folders(std::move(folders)) {}

QString DebugLogsModel::logFolder() const { return QDir(m_folders.appSupport).filePath(QStringLiteral("logs")); }

QString DebugLogsModel::formatSize(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    // The MB limit is tested before the KB case: 1,572,864 bytes gives "1.5 MB", while 2,048 bytes
    // falls through to "2.0 KB".
    if (bytes >= 1048576) return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 1);
    return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
}

QStringList DebugLogsModel::copyNames(const QDateTime &localTime, int count) {
    const QString stem = QStringLiteral("quorvalin_logs_") + localTime.toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    if (count == 1) return {stem + QStringLiteral(".log")};
    QStringList names;
    // Numbers start at 1 and follow the order of the files, so names[i] in saveLogs belongs to
    // files[i].
    for (int i = 1; i <= count; ++i) names.append(QStringLiteral("%1_%2.log").arg(stem).arg(i));
    return names;
}

QString DebugLogsModel::computeSizeText() const {
    const QStringList paths = ApiLogger::allLogPaths();
    // The logger names no files, so the live log's size is read directly; a missing file counts as
    // 0 and shows "0 B".
    if (paths.isEmpty()) {
        const QFileInfo live(QDir(logFolder()).filePath(QStringLiteral("quorvalin.log")));
        return formatSize(live.exists() ? live.size() : 0);
    }
    qint64 total = 0;
    for (const QString &path : paths) {
        // Listed files may be gone from disk, and those add nothing to the total.
        const QFileInfo info(path);
        if (info.exists()) total += info.size();
    }
    return formatSize(total);
}

QStringList DebugLogsModel::collectLogFiles() const {
    const QStringList paths = ApiLogger::allLogPaths();
    QStringList found;
    // A list that is not empty is final: if none of its files exist, the result is empty and the
    // live file is not tried.
    if (!paths.isEmpty()) {
        for (const QString &path : paths)
            if (QFileInfo::exists(path)) found.append(path);
        return found;
    }
    const QString live = QDir(logFolder()).filePath(QStringLiteral("quorvalin.log"));
    if (QFileInfo::exists(live)) found.append(live);
    return found;
}

QCoro::Task<> DebugLogsModel::load() {
    QPointer<DebugLogsModel> self(this);
    const auto stored = co_await m_storage.read(QString::fromLatin1(ApiLogger::kFileLoggingSettingKey));
    if (!self) co_return;
    // Only the exact text "true" turns the switch on; a missing or different value reads as off.
    m_enabled = stored == QStringLiteral("true");
    m_sizeText = computeSizeText();
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> DebugLogsModel::toggle(bool on) {
    QPointer<DebugLogsModel> self(this);
    // The choice is stored before logging itself is switched, so it is what load reads next time.
    co_await m_storage.write(QString::fromLatin1(ApiLogger::kFileLoggingSettingKey), on ? QStringLiteral("true") : QStringLiteral("false"));
    if (!self) co_return;
    if (on) co_await ApiLogger::enableFileLogging(logFolder(), &m_clock);
    else co_await ApiLogger::disableFileLogging();
    // Checked again because the switch above was a second await, during which the model may have
    // gone.
    if (!self) co_return;
    m_enabled = on;
    Q_EMIT changed();
    Q_EMIT notice(on ? QStringLiteral("Логирование включено. Перезапустите приложение для полного сбора.")
                     : QStringLiteral("Логирование выключено."),
                  false);
}

QCoro::Task<> DebugLogsModel::saveLogs() {
    QPointer<DebugLogsModel> self(this);
    // Buffered entries are flushed first, so the copies include the latest lines.
    co_await ApiLogger::flushLogs();
    if (!self) co_return;
    const QStringList files = collectLogFiles();
    if (files.isEmpty()) {
        Q_EMIT notice(QStringLiteral("Нет лог-файлов для отправки."), false);
        co_return;
    }
    const QString folder = m_folders.downloads.isEmpty() ? m_folders.documents : m_folders.downloads;
    const QStringList names = copyNames(m_clock.now().toLocalTime(), int(files.size()));
    QString last;
    // mkpath also succeeds when the folder already exists. If it fails, the loop below does not
    // run and the failure notice follows.
    bool ok = QDir().mkpath(folder);
    for (int i = 0; ok && i < files.size(); ++i) {
        const QString target = QDir(folder).filePath(names[i]);
        // QFile::copy refuses to overwrite, and names are only precise to the minute, so a second
        // save within the same minute would otherwise fail.
        if (QFile::exists(target)) QFile::remove(target);
        // The first failed copy ends the loop; copies made before it stay in the folder.
        ok = QFile::copy(files[i], target);
        if (ok) last = target;
    }
    if (!ok) {
        Q_EMIT notice(QStringLiteral("Не удалось сохранить логи"), false);
        co_return;
    }
    // With several files this is the last one, for example the "_2.log" of two, and it is the one
    // revealLastCopy shows.
    m_lastCopy = last;
    Q_EMIT notice(QStringLiteral("Логи сохранены: ") + QDir::toNativeSeparators(last), true);
}

QCoro::Task<> DebugLogsModel::clearLogs() {
    QPointer<DebugLogsModel> self(this);
    co_await ApiLogger::clearLogs();
    if (!self) co_return;
    // The folder goes after the logger has cleared its own logs, and the size is computed only
    // then, so the text reflects what is left.
    QDir folder(logFolder());
    if (folder.exists()) folder.removeRecursively();
    m_sizeText = computeSizeText();
    Q_EMIT changed();
    Q_EMIT notice(QStringLiteral("Логи очищены."), false);
}

void DebugLogsModel::start() { spawn(load(), "debug logs load"); }
void DebugLogsModel::setEnabled(bool on) { spawn(toggle(on), "debug logs switch"); }
void DebugLogsModel::save() { spawn(saveLogs(), "debug logs save"); }
void DebugLogsModel::clear() { spawn(clearLogs(), "debug logs clear"); }

void DebugLogsModel::revealLastCopy() {
    // The pointer and path are passed as parameters, not captured: parameters are kept in the
    // coroutine frame, while captures would vanish with the temporary lambda at the end of this
    // statement.
    if (!m_lastCopy.isEmpty()) spawn([](FileRevealServiceInterface *reveal, QString path) -> QCoro::Task<> {
        co_await reveal->revealInFileManager(path);
    }(&m_reveal, m_lastCopy), "reveal log copy");
}

} // namespace vintorra
