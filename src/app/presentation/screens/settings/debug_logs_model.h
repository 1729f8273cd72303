#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace vintorra {

class FileRevealServiceInterface;
class StorageRepository;

// The debug-logs screen: the stored switch of the log file, the size of the stored log text, copies
// of the log files saved for the user, and clearing them.
class DebugLogsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)

public:
    struct Folders {
        QString appSupport;  // holds "logs"
        QString downloads;   // empty when the platform reports none
        QString documents;
    };

    DebugLogsModel(StorageRepository &storage, Clock &clock, FileRevealServiceInterface &reveal, Folders folders,
                   QObject *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> toggle(bool on);
    QCoro::Task<> saveLogs();
    QCoro::Task<> clearLogs();

    Q_INVOKABLE void start();
    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void save();
    Q_INVOKABLE void clear();
    // Reveals the last saved copy (the snack bar's "Показать").
    Q_INVOKABLE void revealLastCopy();

    bool loading() const { return m_loading; }
    bool enabled() const { return m_enabled; }
    QString sizeText() const { return m_sizeText.isEmpty() ? QStringLiteral("...") : m_sizeText; }
    QString logFolder() const;

    // "1023 B", "1.5 KB", from 1,048,576 bytes "1.0 MB".
    static QString formatSize(qint64 bytes);
    // Names of the saved copies for `count` files at a local time: one file
    // "quorvalin_logs_2025-03-07_0905.log", several "…_0905_1.log", "…_0905_2.log".
    static QStringList copyNames(const QDateTime &localTime, int count);

Q_SIGNALS:
    void changed();
    // A message for the snack bar; `persistent` ones stay until dismissed and offer "Показать".
    void notice(const QString &text, bool persistent);

private:
    QString computeSizeText() const;
    QStringList collectLogFiles() const;

    StorageRepository &m_storage;
    Clock &m_clock;
    FileRevealServiceInterface &m_reveal;
    Folders m_folders;
    bool m_loading = true;
    bool m_enabled = false;
    QString m_sizeText;
    QString m_lastCopy;
};

} // namespace vintorra
