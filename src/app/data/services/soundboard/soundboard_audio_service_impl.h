#pragma once

#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "data/services/soundboard/sound_player_service.h"
#include "data/services/soundboard/soundboard_audio_service.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace vintorra {

class ApiLogger;

// Sound files are fetched once into a cache folder and always played from there, one player per
// sound, on the call's output.
class SoundboardAudioServiceImpl final : public QObject, public SoundboardAudioService {
    Q_OBJECT
public:
    struct Options {
        QString soundsBaseUrl;  // for built-in sounds named by a relative key; "" when there is none
        QString cacheFolder;    // created when missing
        Millis downloadTimeout = 30s;
        qint64 maxDownloadBytes = 16 * 1024 * 1024;
    };

    SoundboardAudioServiceImpl(Options options, SoundPlayerFactory &players, Clock &clock, const ApiLogger &logger,
                               QObject *parent = nullptr);
    ~SoundboardAudioServiceImpl() override;

    bool canResolve(const SoundboardSound &sound) const override { return resolveUrl(sound).has_value(); }
    QCoro::Task<> prefetch(SoundboardSound sound) override;
    QCoro::Task<> play(SoundboardSound sound, double volume, bool muted) override;
    QCoro::Task<QString> localFile(SoundboardSound sound) override;
    void stopAll() override;
    void updatePreferredOutput(QList<SoundboardOutputDevice> devices, std::optional<QString> selectedId) override;
    bool outputUnconfirmed() const override { return m_outputUnconfirmed; }

    // Only http and https addresses are fetched: a file:// or other scheme would read or reach
    // what a sound has no business with.
    std::optional<QUrl> resolveUrl(const SoundboardSound &sound) const;
    // The cache file name of a key: every character but ASCII letters, digits, "-", "_" and "."
    // becomes "_", and the name is a hash of the key so that keys that differ only in those
    // characters do not share a file; none for an empty key.
    static std::optional<QString> safeCacheName(const QString &key);
    int livePlayers() const { return int(m_players.size()); }
    // The player's volume of the latest play, for tests of the route and the gain.
    const SoundPlayer *latestPlayer() const { return m_players.empty() ? nullptr : m_players.back().player.get(); }

private:
    struct LivePlayer {
        std::unique_ptr<SoundPlayer> player;
        DeferredTimer disposal;
    };

    QString cacheFolder();
    std::optional<QString> cachedPath(const SoundboardSound &sound);
    QCoro::Task<QString> downloadToCache(QString fileName, QUrl url);
    QCoro::Task<QString> fetch(QUrl url, QString path);
    void ensureRoute();

    Options m_options;
    SoundPlayerFactory &m_playerFactory;
    std::unique_ptr<QNetworkAccessManager> m_network;
    Clock &m_clock;
    const ApiLogger &m_logger;
    std::vector<LivePlayer> m_players;
    struct PendingDownload {
        quint64 id = 0;
        Completer<QString> done;
    };
    QHash<QString, PendingDownload> m_downloads;  // by cache file name: one download per file
    quint64 m_downloadCount = 0;
    std::optional<QString> m_cacheFolder;
    std::optional<QString> m_preferredId;
    std::optional<SoundboardOutputDevice> m_preferred;
    std::optional<QString> m_resolvedDevice;
    bool m_outputUnconfirmed = false;
};

} // namespace vintorra
