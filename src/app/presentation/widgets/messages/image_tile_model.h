#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AttachmentFiles;

// What an image tile shows: "uploading", "failed", "meme" (a meme sent as a file, shown from its
// own address), "loading" while its local copy is looked up (downloaded into the file cache when
// needed), "ready" with the copy's address, or "broken". The lookup runs again only when the file
// or its status changes, so an upload that ends starts the download and a re-layout does not.
class ImageTileModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString fileId READ fileId WRITE setFileId NOTIFY inputChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY inputChanged)
    Q_PROPERTY(bool linkedMeme READ linkedMeme WRITE setLinkedMeme NOTIFY inputChanged)
    // The file's recorded size (0 when unknown): a download never takes more.
    Q_PROPERTY(double fileSize READ fileSizeValue WRITE setFileSizeValue NOTIFY inputChanged)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString localPath READ localPath NOTIFY changed)
    Q_PROPERTY(QUrl localUrl READ localUrl NOTIFY changed)

public:
    explicit ImageTileModel(QObject *parent = nullptr);
    explicit ImageTileModel(AttachmentFiles *files, QObject *parent = nullptr);

    const QString &fileId() const { return m_fileId; }
    // QML numbers are doubles; sizes up to 2^53 pass exactly. Unknown or negative: 0.
    double fileSizeValue() const { return static_cast<double>(m_fileSize); }
    void setFileSizeValue(double size) {
        const qint64 value = size > 0 ? static_cast<qint64>(size) : 0;
        if (value == m_fileSize) return;
        m_fileSize = value;
        Q_EMIT inputChanged();
    }
    void setFileId(const QString &fileId);
    const QString &status() const { return m_status; }
    void setStatus(const QString &status);
    bool linkedMeme() const { return m_linkedMeme; }
    void setLinkedMeme(bool linked);
    QString state() const;
    const QString &localPath() const { return m_localPath; }
    QUrl localUrl() const { return m_localPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_localPath); }

    // Made by QML: the first lookup waits until every input is set.
    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void inputChanged();
    void changed();

private:
    void restartLookup();
    QCoro::Task<> lookUp(quint64 generation, QString fileId);

    AttachmentFiles *m_files = nullptr;
    QString m_fileId;
    QString m_status = QStringLiteral("ready");
    bool m_linkedMeme = false;
    qint64 m_fileSize = 0;
    bool m_looking = false;
    bool m_complete = true;
    QString m_localPath;
    quint64 m_generation = 0;
};

} // namespace vintorra
