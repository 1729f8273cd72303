/*
 * Turns a soundboard sound into a web address, keeps its bytes as a file in a cache folder and
 * plays that file through a player made by the factory. play() goes through resolveUrl(),
 * ensureRoute() and localFile(), which downloads when cachedPath() finds nothing; prefetch() fills
 * the same cache ahead of time. Concurrent requests for one file name meet in m_downloads and
 * share a transfer. updatePreferredOutput() drops the resolved device, so the next play() looks it
 * up again. play(), prefetch() and downloadToCache() hold a QPointer to the object, because it may
 * be destroyed while they wait.
 */
#include "data/services/soundboard/soundboard_audio_service_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace vintorra {

namespace {

constexpr Millis kSoundboardMinPlayerLife = 800ms;
constexpr Millis kSoundboardPlayerGrace = 800ms;

// A file counts only when it is a plain file: a folder or a link in its place is never played.
bool isRegularSoundFile(const QString &path) {
    // exists() and isFile() look through a link at its target, so the separate isSymLink() test is
    // what turns away a link to a real file.
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isSymLink();
}

} // namespace

SoundboardAudioServiceImpl::SoundboardAudioServiceImpl(Options options, SoundPlayerFactory &players, Clock &clock,
                                                       const ApiLogger &logger, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_playerFactory(players),
      m_network(std::make_unique<QNetworkAccessManager>()),
      m_clock(clock),
      m_logger(logger) {}

SoundboardAudioServiceImpl::~SoundboardAudioServiceImpl() { stopAll(); }

// An explicit audioUrl wins, and a bad one yields no address instead of falling back to the asset
// key. Custom sounds have no such fallback at all.
std::optional<QUrl> SoundboardAudioServiceImpl::resolveUrl(const SoundboardSound &sound) const {
    const auto webAddress = [](const QString &text) -> std::optional<QUrl> {
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
            return std::nullopt;
        return url;
    };
    const QString address = sound.audioUrl.value_or(QString()).trimmed();
    if (!address.isEmpty()) return webAddress(address);
    if (sound.type == SoundboardSoundType::custom) return std::nullopt;
    const QString key = sound.audioAssetKey.value_or(QString()).trimmed();
    if (key.isEmpty()) return std::nullopt;
    // A key with both a scheme and an authority is taken as a full address. One with an ftp scheme
    // is therefore refused by webAddress rather than appended to the base.
    const QUrl asUrl(key);
    if (!asUrl.scheme().isEmpty() && !asUrl.authority().isEmpty()) return webAddress(key);
    // Slashes are trimmed on both sides of the seam: a base ending in "sounds//" and the key
    // "/a/b.mp3" join as "sounds/a/b.mp3".
    QString base = m_options.soundsBaseUrl.trimmed();
    if (base.isEmpty()) return std::nullopt;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QString path = key;
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return webAddress(base + QLatin1Char('/') + path);
}

// The key "../a b" first becomes ".._a_b", then "___a_b", and ends as that text, a dash and 32 hex
// digits. The result is at most 48 + 1 + 32 = 81 characters, all ASCII.
std::optional<QString> SoundboardAudioServiceImpl::safeCacheName(const QString &key) {
    if (key.isEmpty()) return std::nullopt;
    QString readable = key.left(48);
    for (QChar &c : readable) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.';
        if (!keep) c = QLatin1Char('_');
    }
    // A leading dot would hide the file and ".." would name the folder above.
    while (readable.startsWith(QLatin1Char('.'))) readable[0] = QLatin1Char('_');
    // The hash covers the whole key, not the 48 characters kept above, so long keys with the same
    // beginning still get different names.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return readable + QLatin1Char('-') + QString::fromLatin1(hash);
}

// The folder is made on first use and then remembered. If it cannot be made, the failure surfaces
// in fetch() when the temporary file does not open.
QString SoundboardAudioServiceImpl::cacheFolder() {
    if (!m_cacheFolder) {
        QDir().mkpath(m_options.cacheFolder);
        m_cacheFolder = m_options.cacheFolder;
    }
    return *m_cacheFolder;
}

// A plain file under the final name counts as a hit without a look at its content. That works
// because fetch() writes under a temporary name and renames after its checks have passed.
std::optional<QString> SoundboardAudioServiceImpl::cachedPath(const SoundboardSound &sound) {
    const std::optional<QString> name = safeCacheName(sound.cacheKey());
    if (!name) return std::nullopt;
    const QString path = cacheFolder() + QLatin1Char('/') + *name;
    return isRegularSoundFile(path) ? std::optional<QString>(path) : std::nullopt;
}

// A failed prefetch ends in a debug line and does not reach the caller; a later play() simply
// tries the download again. The sound is taken by value so that it lives in the coroutine frame
// across the wait.
QCoro::Task<> SoundboardAudioServiceImpl::prefetch(SoundboardSound sound) {
    const std::optional<QUrl> url = resolveUrl(sound);
    if (!url || cachedPath(sound)) co_return;
    const std::optional<QString> name = safeCacheName(sound.cacheKey());
    if (!name) co_return;
    QPointer<SoundboardAudioServiceImpl> self(this);
    try {
        co_await downloadToCache(*name, *url);
    } catch (const std::exception &e) {
        if (self) m_logger.debug(QStringLiteral("Soundboard prefetch skipped for %1: %2").arg(sound.id, QString::fromUtf8(e.what())));
    }
}

// The first caller for a file name runs the transfer; callers that arrive meanwhile wait for its
// result and get the same path or the same exception.
QCoro::Task<QString> SoundboardAudioServiceImpl::downloadToCache(QString fileName, QUrl url) {
    if (const auto pending = m_downloads.constFind(fileName); pending != m_downloads.cend()) {
        // Copied out of the hash, because the entry is removed while this coroutine is suspended.
        const Completer<QString> shared = pending->done;
        co_return co_await shared.wait();
    }
    Completer<QString> download;
    const quint64 downloadId = ++m_downloadCount;
    m_downloads.insert(fileName, PendingDownload{downloadId, download});
    QPointer<SoundboardAudioServiceImpl> self(this);
    std::exception_ptr failure;
    QString path;
    try {
        path = co_await fetch(url, cacheFolder() + QLatin1Char('/') + fileName);
    } catch (...) {
        // Kept instead of rethrown at once: the entry must be removed and the waiters told on
        // failure too, or they would wait forever.
        failure = std::current_exception();
    }
    // The entry goes before the waiters are released, so a caller that retries after a failure
    // starts a new transfer instead of joining the finished one. The id makes sure that this call
    // removes its own entry and no other.
    if (self) {
        const auto registered = m_downloads.constFind(fileName);
        if (registered != m_downloads.cend() && registered->id == downloadId) m_downloads.remove(fileName);
    }
    if (failure) {
        download.fail(failure);
        std::rethrow_exception(failure);
    }
    download.complete(path);
    co_return path;
}

QCoro::Task<QString> SoundboardAudioServiceImpl::fetch(QUrl url, QString path) {
    if (isRegularSoundFile(path)) co_return path;
    // Shared with the reply's handlers through a shared_ptr, since these are separate from the
    // coroutine frame and keep their own hold on the state.
    struct Transfer {
        QFile file;
        qint64 bytes = 0;
        std::optional<int> refusedStatus;
        bool tooLarge = false;
        bool timedOut = false;
        bool writeFailed = false;
    };
    auto transfer = std::make_shared<Transfer>();
    // The time and the address of the transfer object keep temporary names apart, and NewOnly
    // makes the open fail if the name is taken rather than overwrite that file.
    const QString temporary = path + QLatin1Char('.') + QString::number(m_clock.now().toMSecsSinceEpoch() * 1000) +
                              QLatin1Char('-') + QString::number(quintptr(transfer.get()), 16) + QStringLiteral(".tmp");
    transfer->file.setFileName(temporary);
    if (!transfer->file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw std::runtime_error(("cannot write " + temporary + ": " + transfer->file.errorString()).toStdString());

    QNetworkRequest request(url);
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    const qint64 cap = m_options.maxDownloadBytes;
    Completer<bool> finished;
    // Bytes go to the disk as they arrive; a refusal's body is read and dropped.
    connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, cap] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray chunk = reply->readAll();
        if (status < 200 || status > 299) {
            transfer->refusedStatus = status;
            return;
        }
        transfer->bytes += chunk.size();
        // Checked before the write, so the temporary file does not grow past the cap. With the
        // default of 16777216 bytes, a file of exactly that size passes and one more byte aborts.
        if (transfer->bytes > cap) {
            transfer->tooLarge = true;
            reply->abort();
            return;
        }
        if (transfer->file.write(chunk) != chunk.size()) {
            transfer->writeFailed = true;
            reply->abort();
        }
    });
    // Qt emits finished after abort() as well, so the wait below also ends on a timeout, an
    // oversized file or a failed write.
    connect(reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.complete(true); });
    DeferredTimer timeout = m_clock.startTimer(m_options.downloadTimeout, false, reply, [reply, transfer] {
        transfer->timedOut = true;
        reply->abort();
    });
    co_await finished.wait();
    timeout.reset();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // Closed before the rename or removal, which Windows may refuse for an open file.
    transfer->file.close();

    const auto discard = [&temporary] { QFile::remove(temporary); };
    // The flags come before the reply's error, because abort() itself leaves a cancelled error
    // that would hide the real reason.
    if (transfer->timedOut) {
        discard();
        throw TimeoutException::request(QStringLiteral("soundboard sound download"), m_options.downloadTimeout);
    }
    if (transfer->tooLarge) {
        discard();
        throw std::runtime_error("the sound file is larger than the download limit");
    }
    if (transfer->writeFailed) {
        discard();
        throw std::runtime_error("the sound file could not be written");
    }
    // Status 0 means that no HTTP answer arrived; that case is left to the network error below.
    if (status != 0 && (status < 200 || status > 299)) {
        discard();
        throw SoundboardAudioException::downloadRefused(status);
    }
    if (error != QNetworkReply::NoError) {
        discard();
        throw NetworkException::fromError(errorText);
    }
    // A file that has appeared under the final name in the meantime is kept and the temporary one
    // dropped. The check after it covers both ways of getting there.
    if (isRegularSoundFile(path) || !QFile::rename(temporary, path)) discard();
    if (!isRegularSoundFile(path)) throw std::runtime_error("the sound file could not be stored");
    co_return path;
}

// A muted sound returns before anything is resolved, downloaded or thrown. The output is settled
// before the download, so an unconfirmed one fails at once.
QCoro::Task<> SoundboardAudioServiceImpl::play(SoundboardSound sound, double volume, bool muted) {
    if (muted) co_return;
    const std::optional<QUrl> url = resolveUrl(sound);
    if (!url) throw SoundboardAudioException::noAddress();
    ensureRoute();
    if (m_outputUnconfirmed) throw SoundboardAudioException::outputNotConfirmed();
    QPointer<SoundboardAudioServiceImpl> self(this);
    const QString path = co_await localFile(sound);
    if (!self) co_return;
    std::unique_ptr<SoundPlayer> player = m_playerFactory.create();
    SoundPlayer *raw = player.get();
    if (m_resolvedDevice) raw->setAudioDevice(*m_resolvedDevice);
    raw->setVolumePercent(soundboardVolumePercent(volume, sound.volumeOffsetDb));
    // A sound declared as 300 ms keeps its player for 800 + 800 = 1600 ms, and one of 5000 ms for
    // 5800 ms.
    const Millis life = std::max(Millis(sound.durationMs), kSoundboardMinPlayerLife) + kSoundboardPlayerGrace;
    DeferredTimer disposal = m_clock.startTimer(life, false, this, [this, raw] {
        for (auto it = m_players.begin(); it != m_players.end(); ++it) {
            if (it->player.get() != raw) continue;
            // Moved to a local first, since erase() would otherwise destroy the player before
            // stop() is called. The iterator is invalid after the erase, hence the return.
            LivePlayer ending = std::move(*it);
            m_players.erase(it);
            ending.player->stop();
            return;
        }
    });
    // Stored before open() is awaited, so stopAll() and the timer already cover a sound that is
    // still opening.
    m_players.push_back(LivePlayer{std::move(player), std::move(disposal)});
    co_await raw->open(path);
}

QCoro::Task<QString> SoundboardAudioServiceImpl::localFile(SoundboardSound sound) {
    // The address is checked ahead of the cache: a sound that no longer resolves is refused even
    // if its file is there.
    const std::optional<QUrl> url = resolveUrl(sound);
    if (!url) throw SoundboardAudioException::noAddress();
    if (const std::optional<QString> cached = cachedPath(sound)) co_return *cached;
    const std::optional<QString> name = safeCacheName(sound.cacheKey());
    if (!name) throw SoundboardAudioException::noAddress();
    co_return co_await downloadToCache(*name, *url);
}

void SoundboardAudioServiceImpl::stopAll() {
    // The list is emptied before the first stop(), so code that runs during a stop sees no
    // half-stopped players. The catch lets the remaining players stop when one throws and keeps
    // exceptions out of the destructor.
    std::vector<LivePlayer> players = std::move(m_players);
    m_players.clear();
    for (LivePlayer &live : players) {
        try {
            live.player->stop();
        } catch (...) {
        }
    }
}

// An empty id, or one that is not in the list, leaves m_preferred unset, which ensureRoute()
// treats as no preference.
void SoundboardAudioServiceImpl::updatePreferredOutput(QList<SoundboardOutputDevice> devices, std::optional<QString> selectedId) {
    m_preferredId = selectedId;
    m_preferred.reset();
    if (selectedId && !selectedId->isEmpty())
        for (const SoundboardOutputDevice &device : devices)
            if (device.id == *selectedId) {
                m_preferred = device;
                break;
            }
    m_resolvedDevice.reset();
    m_outputUnconfirmed = false;
}

// Ends in one of three states: no usable preference, a matched device in m_resolvedDevice, or an
// unconfirmed output that makes play() throw. A miss is not remembered, so the next play() asks
// for the device list again.
void SoundboardAudioServiceImpl::ensureRoute() {
    if (!m_preferredId || m_preferredId->isEmpty() || !m_preferred || m_preferred->label.trimmed().isEmpty()) {
        m_outputUnconfirmed = false;
        return;
    }
    if (m_resolvedDevice) return;
    const QList<SoundPlayerDevice> devices = m_playerFactory.devices();
    for (const SoundPlayerDevice &device : devices) {
        if (!soundboardAudioDeviceMatches(device.description, device.name, m_preferred->id, m_preferred->label)) continue;
        m_resolvedDevice = device.name;
        m_outputUnconfirmed = false;
        return;
    }
    // With no match, a list holding just "auto" (or nothing) lets the sound play without a chosen
    // device, while "auto" plus a real device marks the output as unconfirmed.
    m_outputUnconfirmed = std::any_of(devices.begin(), devices.end(),
                                      [](const SoundPlayerDevice &d) { return d.name != QLatin1StringView("auto"); });
}

} // namespace vintorra
