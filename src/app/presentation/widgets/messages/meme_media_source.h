#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class NetworkImageCache;

namespace memeview {

// The box a meme is drawn in: at most 160 × 160 for a sticker, 320 × 320 for the other kinds, and
// never wider than `availableWidth` (when above 0); its ratio is width ÷ height when both are at
// least 1, else square, kept between 0.5 and 2.5.
QSizeF boxSize(const QString &type, qint64 width, qint64 height, double availableWidth);

} // namespace memeview

// A meme's picture for the timeline: the local file of its address, fetched through the network
// image cache (so only http and https addresses are ever fetched, each once for all its viewers).
// An animated GIF plays from that file; `failed` tells the view to show its broken-picture mark.
class MemeMediaSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QUrl localUrl READ localUrl NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    // While loading: the share received (0–1), or -1 while the total is unknown or smaller than
    // what came; and the amount as text ("1,2 МБ / 3,4 МБ", or only what came).
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)

public:
    explicit MemeMediaSource(QObject *parent = nullptr);
    // Tests give their own cache.
    explicit MemeMediaSource(NetworkImageCache *cache, QObject *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QUrl localUrl() const { return m_localUrl; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    double progress() const;
    QString progressText() const;

    Q_INVOKABLE static QSizeF boxSize(const QString &type, double width, double height, double availableWidth) {
        return memeview::boxSize(type, qint64(width), qint64(height), availableWidth);
    }
    // The file name a saved meme gets: its title made safe, with the extension of its type.
    Q_INVOKABLE static QString saveName(const QString &title, const QString &mimeType);

Q_SIGNALS:
    void urlChanged();
    void stateChanged();
    void progressChanged();

private:
    void fetch();
    void takeProgress(const QUrl &url, qint64 received, qint64 total);

    NetworkImageCache *m_cache = nullptr;
    QString m_url;
    QUrl m_localUrl;
    bool m_loading = false;
    bool m_failed = false;
    qint64 m_received = 0;
    qint64 m_total = -1;
    quint64 m_generation = 0;
};

} // namespace vintorra
