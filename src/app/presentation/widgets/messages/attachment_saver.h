#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AttachmentFiles;
class FileRevealServiceInterface;
class SnackBarService;

// The save button of a file card, video tile or audio card: copies the file into the user's
// Downloads folder (Documents when there is none) under a free safe name, with progress, then
// offers "show in folder". The outcome is told in the snack bar: "Сохранено: <path>" with
// "Показать" until dismissed, or "Не удалось скачать файл" for 4 s; a view that is gone by then
// shows nothing, but the copy is still made and recorded.
class AttachmentSaver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fileId READ fileId WRITE setFileId NOTIFY changed)
    Q_PROPERTY(QString fileName MEMBER m_fileName NOTIFY changed)
    // The attachment's recorded size: a download never takes more (0 when unknown).
    Q_PROPERTY(double fileSize READ fileSizeValue WRITE setFileSizeValue NOTIFY changed)
    Q_PROPERTY(QString status MEMBER m_status NOTIFY changed)  // "uploading", "ready", "failed"
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)  // -1 while none is known
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

public:
    explicit AttachmentSaver(QObject *parent = nullptr);
    // Tests and owners that hold the services themselves; `folder` empty: Downloads, else Documents.
    AttachmentSaver(AttachmentFiles *files, FileRevealServiceInterface *reveal, SnackBarService *snackBar,
                    QString folder = {}, QObject *parent = nullptr);

    const QString &fileId() const { return m_fileId; }
    // QML numbers are doubles; sizes up to 2^53 pass exactly. Unknown or negative: 0.
    double fileSizeValue() const { return static_cast<double>(m_fileSize); }
    void setFileSizeValue(double size) {
        const qint64 value = size > 0 ? static_cast<qint64>(size) : 0;
        if (value == m_fileSize) return;
        m_fileSize = value;
        Q_EMIT changed();
    }
    void setFileId(const QString &fileId);
    bool downloading() const { return m_downloading; }
    double progress() const { return m_progress; }
    const QString &savedPath() const { return m_savedPath; }
    bool canSave() const { return m_files && !m_downloading && m_status == QLatin1StringView("ready"); }

    Q_INVOKABLE void save();
    Q_INVOKABLE void reveal();

signals:
    void changed();

private:
    QCoro::Task<> run();

    AttachmentFiles *m_files = nullptr;
    FileRevealServiceInterface *m_reveal = nullptr;
    SnackBarService *m_snackBar = nullptr;
    QString m_folder;
    QString m_fileId;
    QString m_fileName;
    qint64 m_fileSize = 0;
    QString m_status = QStringLiteral("ready");
    bool m_downloading = false;
    double m_progress = -1;
    QString m_savedPath;
};

} // namespace vintorra
