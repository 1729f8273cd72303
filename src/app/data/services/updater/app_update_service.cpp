/*
 * Reads a JSON feed for a newer build, downloads its archive, unpacks it and hands the program
 * folder found inside to an installer. initialize() comes first, because it supplies the installed
 * version that checkForUpdates() compares with the feed. The offer found is kept in m_latest, from
 * which downloadAndInstall() works until the status is readyToRestart; restartApp() then passes
 * control to the installer. The private steps log their failures and return an empty value or
 * false, and the public ones turn that into the error state through fail(). Coroutines look at a
 * QPointer after a wait and end quietly if the object has gone.
 */
#include "data/services/updater/app_update_service.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "core/utils/task.h"
#include "data/services/updater/update_url_policy.h"
#include "data/services/updater/update_version.h"
#include "data/services/updater/zip_extractor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>

namespace vintorra {

namespace {

const QString kCheckFailedText = QStringLiteral("Не удалось проверить обновления");

// Deletion is left to the event loop, since a reply must not be deleted directly while one of its
// own signals is being handled.
struct DeleteLater {
    void operator()(QNetworkReply *reply) const {
        if (reply) reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, DeleteLater>;

// Redirects are followed only to addresses the download policy accepts.
QNetworkReply *getChecked(QNetworkAccessManager &network, const QUrl &url) {
    // The first address is not checked here; fetchUpdateJson() and downloadZip() do that before
    // they call.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    // Under this policy a redirect waits until redirectAllowed is emitted. A refused target aborts
    // the reply, so the caller sees an ordinary network error.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (updater::isAllowedUpdateUrl(target)) Q_EMIT reply->redirectAllowed();
        else reply->abort();
    });
    return reply;
}

// Gives 0 when no HTTP answer arrived, which the callers use to tell a connection failure from a
// refused request.
int httpStatus(QNetworkReply *reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// Carries an extraction failure back from the worker thread as plain text, so the waiting
// coroutine gets a value rather than an exception.
struct ExtractOutcome {
    bool ok = false;
    QString error;
};

// A named function, not a lambda temporary inside co_await (GCC 12 destroys those twice).
QFuture<ExtractOutcome> extractInBackground(const QString &archive, const QString &folder) {
    // Both paths are captured by value: the work runs on another thread and may outlast the
    // caller's strings.
    return QtConcurrent::run([archive, folder] {
        try {
            updater::extractZip(archive, folder);
            return ExtractOutcome{true, {}};
        } catch (const std::exception &e) {
            return ExtractOutcome{false, QString::fromUtf8(e.what())};
        }
    });
}

} // namespace

AppUpdateService::AppUpdateService(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_config(std::move(dependencies.config)),
      m_logger(std::move(dependencies.logger)),
      m_clock(dependencies.clock),
      m_tempFolder(std::move(dependencies.tempFolder)),
      m_programPath(std::move(dependencies.programPath)),
      m_readVersion(std::move(dependencies.readVersion)),
      m_installer(std::move(dependencies.installer)),
      m_network(std::make_unique<QNetworkAccessManager>()) {}

AppUpdateService::~AppUpdateService() = default;

QCoro::Task<> AppUpdateService::initialize() {
    if (!isEnabled()) co_return;
    try {
        // If this throws, the version members keep their earlier values and the installer is still
        // asked about the previous attempt.
        const AppVersion version = m_readVersion();
        m_installedVersion = version.version;
        m_installedBuild = version.buildNumber;
        m_logger->info(QStringLiteral("AppUpdateService initialized: v%1+%2").arg(m_installedVersion, m_installedBuild));
    } catch (const std::exception &e) {
        m_logger->logError(QStringLiteral("AppUpdateService init failed: ") + vintorra::errorText(e));
    }
    if (m_installer) {
        // A failure left from the last installation is shown as the error state at startup; the
        // next check clears its text.
        if (auto failure = m_installer->takePreviousFailure()) {
            m_logger->logError(QStringLiteral("Previous update was not installed: ") + *failure);
            fail(QStringLiteral("Не удалось установить обновление. Установленная версия не изменилась."));
        }
    }
}

// Nothing is checked at once: the first check waits for the timer's first timeout. Calling this
// again replaces the timer.
void AppUpdateService::startPeriodicCheck() {
    if (!isEnabled()) return;
    m_periodic = m_clock->periodicTimer(m_config.checkInterval);
    QObject::connect(m_periodic.get(), &ClockTimer::timeout, this, [this] {
        // The lambda captures nothing and takes the pointer as a parameter, which is kept in the
        // coroutine frame. A capture would live in the temporary lambda object and dangle after
        // the first suspension.
        spawn(
            [](QPointer<AppUpdateService> self) -> QCoro::Task<> {
                try {
                    if (self) co_await self->checkForUpdates();
                } catch (const ApiException &) {
                    // Already logged and kept as the error state.
                }
            }(this),
            "periodic update check");
    });
}

void AppUpdateService::stopPeriodicCheck() { m_periodic.reset(); }

// Signals even when the status stays the same, so a second failure in a row still publishes its
// new text.
void AppUpdateService::setStatus(AppUpdateStatus status) {
    m_status = status;
    Q_EMIT stateChanged();
}

void AppUpdateService::setProgress(double progress) {
    // More bytes than the announced length would give over 100, so the value is held within 0 to
    // 100.
    m_progress = std::clamp(progress, 0.0, 100.0);
    Q_EMIT stateChanged();
}

void AppUpdateService::fail(const QString &userText) {
    // Set before the status, because setStatus() signals at once and listeners may read the text
    // then.
    m_errorText = userText;
    setStatus(AppUpdateStatus::error);
}

// An empty result stands for a feed that was refused, unreachable, answered with a status other
// than 200 or unreadable. The reason goes to the log, and checkForUpdates() shows one general
// text.
QCoro::Task<std::optional<QJsonObject>> AppUpdateService::fetchUpdateJson() {
    const QUrl url(m_config.feedUrl);
    if (!updater::isAllowedUpdateUrl(url)) {
        m_logger->logError(QStringLiteral("Failed to fetch update JSON: refused address %1 (https only)").arg(m_config.feedUrl));
        co_return std::nullopt;
    }
    QPointer<AppUpdateService> self(this);
    ReplyHandle reply(getChecked(*m_network, url));
    co_await qCoro(reply.get()).waitForFinished();
    if (!self) co_return std::nullopt;
    const int status = httpStatus(reply.get());
    // Qt reports an error for HTTP refusals too. Asking for status 0 as well lets a 404 reach the
    // next branch, where it is logged with its number.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        m_logger->logError(QStringLiteral("Failed to fetch update JSON: ") + reply->errorString());
        co_return std::nullopt;
    }
    if (status != 200) {
        m_logger->logError(QStringLiteral("Update JSON fetch failed: HTTP %1").arg(status));
        co_return std::nullopt;
    }
    QString error;
    auto document = json::parseObject(reply->readAll(), &error);
    if (!document) {
        m_logger->logError(QStringLiteral("Failed to fetch update JSON: ") + error);
        co_return std::nullopt;
    }
    co_return document;
}

// An empty result means that there is nothing to offer: updates are disabled, the feed has no
// "windows" entry or its version is not newer. A failed check throws instead, after the error
// state has been set.
QCoro::Task<std::optional<AppUpdateInfo>> AppUpdateService::checkForUpdates() {
    if (!isEnabled()) co_return std::nullopt;
    QPointer<AppUpdateService> self(this);
    m_errorText.reset();
    setStatus(AppUpdateStatus::checking);

    const std::optional<QJsonObject> document = co_await fetchUpdateJson();
    if (!self) co_return std::nullopt;
    if (!document) {
        // An unreachable or unreadable feed says nothing about the installed build being current.
        fail(kCheckFailedText);
        throw UnknownApiException(kCheckFailedText);
    }
    if (!document->contains(QLatin1String("windows"))) {
        setStatus(AppUpdateStatus::none);
        co_return std::nullopt;
    }
    try {
        const QJsonObject entry = json::requireObject(*document, QLatin1StringView("windows"));
        AppUpdateInfo info = AppUpdateInfo::fromJson(entry);
        // A feed entry without a build number is compared as if the number were an empty string.
        if (!updater::isNewerVersion(m_installedVersion, m_installedBuild, info.version, info.buildNumber.value_or(QString()))) {
            m_latest.reset();
            setStatus(AppUpdateStatus::none);
            m_logger->info(QStringLiteral("No update available (current: v%1+%2)").arg(m_installedVersion, m_installedBuild));
            co_return std::nullopt;
        }
        // Stored before the status changes, so a listener that reacts to "available" already finds
        // the offer.
        m_latest = info;
        setStatus(AppUpdateStatus::available);
        m_logger->info(QStringLiteral("Update available: v%1+%2 (mandatory: %3)")
                           .arg(info.version, info.buildNumber.value_or(QString()),
                                info.mandatory ? QStringLiteral("true") : QStringLiteral("false")));
        co_return info;
    } catch (const json::JsonTypeError &e) {
        // An entry with fields of the wrong type ends like an unreachable feed: logged, kept as
        // the error state and thrown to the caller.
        const QString text = QStringLiteral("Ошибка проверки обновлений: ") + e.message();
        m_logger->logError(QStringLiteral("Update check failed: ") + e.message());
        fail(text);
        throw UnknownApiException(text);
    }
}

// Looks at the last path segment alone, so a query string plays no part. "app.tar.gz" gives
// ".tar.gz" and "app.msi" gives ".msi"; "build" has no dot and gives ".zip".
QString AppUpdateService::archiveExtensionFor(const QString &downloadUrl) {
    const QStringList segments = QUrl(downloadUrl).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString name = segments.isEmpty() ? QStringLiteral("app-update.zip") : segments.last();
    // Tested before the last dot is searched, which would cut the name down to ".gz".
    if (name.endsWith(QLatin1String(".tar.gz"))) return QStringLiteral(".tar.gz");
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        static const QRegularExpression alnum(QStringLiteral("^[A-Za-z0-9]+$"));
        const QString extension = name.mid(dot + 1);
        // An empty extension, or one with other characters such as "z-p", falls through to ".zip".
        if (alnum.match(extension).hasMatch()) return QLatin1Char('.') + extension;
    }
    return QStringLiteral(".zip");
}

// Returns the path of the finished archive, or nothing once the reason has been logged. The info
// is taken by value because it is needed after the wait.
QCoro::Task<std::optional<QString>> AppUpdateService::downloadZip(AppUpdateInfo info) {
    const QUrl url(info.downloadUrl);
    if (!updater::isAllowedUpdateUrl(url)) {
        m_logger->logError(QStringLiteral("Download error: refused address %1 (https only)").arg(info.downloadUrl));
        co_return std::nullopt;
    }
    // The name is the same for each attempt with the same extension, and Truncate discards what an
    // earlier one left there.
    const QString target = m_tempFolder + QStringLiteral("/app-update") + archiveExtensionFor(info.downloadUrl);
    auto file = std::make_shared<QFile>(target);
    if (!QDir().mkpath(m_tempFolder) || !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_logger->logError(QStringLiteral("Download error: cannot write %1: %2").arg(target, file->errorString()));
        co_return std::nullopt;
    }

    QPointer<AppUpdateService> self(this);
    ReplyHandle reply(getChecked(*m_network, url));
    struct Transfer {
        qint64 received = 0;
        bool tooLarge = false;
        bool writeFailed = false;
        QCryptographicHash hash{QCryptographicHash::Sha256};
    };
    auto transfer = std::make_shared<Transfer>();
    QNetworkReply *raw = reply.get();
    const auto limit = info.fileSize;
    // Runs for each arriving piece and once more after the end. The file and the counters are held
    // by shared_ptr, so the handler does not depend on the coroutine frame.
    auto drain = [this, self, raw, file, transfer, limit] {
        const QByteArray chunk = raw->readAll();
        if (chunk.isEmpty() || transfer->tooLarge || transfer->writeFailed) return;
        transfer->received += chunk.size();
        // Tested before the piece is hashed or written, so the file on disk does not exceed the
        // announced size.
        if (limit && transfer->received > *limit) {
            transfer->tooLarge = true;
            raw->abort();
            return;
        }
        // Hashing the pieces as they arrive, in order, saves reading the whole archive again
        // afterwards.
        transfer->hash.addData(chunk);
        if (file->write(chunk) != chunk.size()) {
            transfer->writeFailed = true;
            raw->abort();
            return;
        }
        // Without a Content-Length header this is 0 and progress stays where it is. With one, 50
        // of 200 bytes reports 25.
        const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (self && length > 0) setProgress(double(transfer->received) / double(length) * 100.0);
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
    co_await qCoro(raw).waitForFinished();
    // Picks up bytes still waiting in the reply's buffer. If there are none, the piece is empty
    // and drain returns at once.
    if (self && raw->error() == QNetworkReply::NoError) drain();
    // Closed even when the service has gone, and ahead of the removal or extraction that may
    // follow.
    file->close();
    if (!self) co_return std::nullopt;

    // Removes the partial archive along with logging the reason. It captures by reference, which
    // holds because the coroutine does not suspend again after this point.
    auto failDownload = [&](const QString &line) {
        m_logger->logError(line);
        QFile::remove(target);
        return std::optional<QString>();
    };
    const int status = httpStatus(raw);
    // The transfer's own reasons are tested first: abort() leaves a cancelled error in the reply
    // that would otherwise be logged in their place.
    if (transfer->tooLarge)
        co_return failDownload(QStringLiteral("Download error: the archive is larger than the %1 bytes the feed announced")
                                   .arg(*limit));
    if (transfer->writeFailed)
        co_return failDownload(QStringLiteral("Download error: cannot write %1: %2").arg(target, file->errorString()));
    if (status != 0 && status != 200) co_return failDownload(QStringLiteral("Download failed: HTTP %1").arg(status));
    if (raw->error() != QNetworkReply::NoError)
        co_return failDownload(QStringLiteral("Download error: ") + raw->errorString());
    // Too many bytes were stopped in drain, so this catches the short case: 900 received of 1000
    // announced is a failure even if the reply ended without an error.
    if (limit && transfer->received != *limit)
        co_return failDownload(QStringLiteral("Download error: received %1 bytes, the feed announced %2")
                                   .arg(transfer->received)
                                   .arg(*limit));
    if (info.sha256) {
        // toHex() gives lowercase digits and the comparison is exact, so the feed's value has to
        // be lowercase by the time it gets here.
        const QString digest = QString::fromLatin1(transfer->hash.result().toHex());
        if (digest != *info.sha256)
            co_return failDownload(QStringLiteral("Download error: SHA-256 %1 does not match the feed's %2")
                                       .arg(digest, *info.sha256));
    }
    co_return target;
}

// Searches the unpacked tree for a file named like the running program and returns the folder that
// holds it, not the file. The archive may therefore wrap the program in folders of its own.
std::optional<QString> AppUpdateService::findApp(const QString &folder) const {
    QString programName = m_programPath;
    // Both separators are considered, and the later one cuts: "C:\Apps/prog.exe" leaves
    // "prog.exe". With neither, both searches give -1 and the name stays whole.
    const auto cut = std::max(programName.lastIndexOf(QLatin1Char('\\')), programName.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0) programName = programName.mid(cut + 1);
    QStringList matches;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().compare(programName, Qt::CaseInsensitive) == 0) matches.append(path);
    }
    if (matches.isEmpty()) return std::nullopt;
    // The shallowest match wins (then the first by name), so the order does not depend on the
    // file system's listing.
    std::sort(matches.begin(), matches.end(), [](const QString &a, const QString &b) {
        // The number of slashes stands for depth: "t/app/prog.exe" has 2 and comes before
        // "t/app/tools/prog.exe" with 3.
        const auto da = a.count(QLatin1Char('/'));
        const auto db = b.count(QLatin1Char('/'));
        return da != db ? da < db : a < b;
    });
    return QFileInfo(matches.first()).absolutePath();
}

// Unpacks, finds the program and lets the installer prepare from its folder. A false result has
// already been logged; downloadAndInstall() chooses the text for the user.
QCoro::Task<bool> AppUpdateService::prepareUpdate(QString archivePath) {
    QPointer<AppUpdateService> self(this);
    // The time in milliseconds gives an attempt its own folder, so files from an earlier
    // extraction do not mix with the new ones.
    const QString folder =
        m_tempFolder + QStringLiteral("/quorvalin-update-") + QString::number(m_clock->now().toMSecsSinceEpoch());
    auto extraction = extractInBackground(archivePath, folder);
    // The extraction runs on a pool thread, so the caller's event loop stays free. The object may
    // go meanwhile, hence the check before the logger is used.
    const ExtractOutcome outcome = co_await extraction;
    if (!self) co_return false;
    if (!outcome.ok) {
        m_logger->logError(QStringLiteral("Extract error: ") + outcome.error);
        co_return false;
    }
    std::optional<QString> appFolder;
    try {
        appFolder = findApp(folder);
    } catch (const std::exception &e) {
        m_logger->logError(QStringLiteral("Find app error: ") + vintorra::errorText(e));
        co_return false;
    }
    if (!appFolder) {
        m_logger->logError(QStringLiteral("App not found in extracted archive"));
        co_return false;
    }
    try {
        m_installer->prepare(*appFolder);
    } catch (const std::exception &e) {
        m_logger->logError(QStringLiteral("Script creation error: ") + vintorra::errorText(e));
        co_return false;
    }
    co_return true;
}

// Without an offer from checkForUpdates() this returns and leaves the status untouched.
QCoro::Task<> AppUpdateService::downloadAndInstall() {
    if (!m_latest) co_return;
    QPointer<AppUpdateService> self(this);
    // Copied, because a periodic check may replace or clear m_latest while the download is
    // waiting.
    const AppUpdateInfo info = *m_latest;
    m_errorText.reset();
    // Set directly rather than through setProgress(), so the signal from setStatus() announces the
    // new progress and status together.
    m_progress = 0;
    setStatus(AppUpdateStatus::downloading);
    try {
        const std::optional<QString> archive = co_await downloadZip(info);
        if (!self) co_return;
        if (!archive) {
            fail(QStringLiteral("Ошибка загрузки архива"));
            co_return;
        }
        const bool prepared = co_await prepareUpdate(*archive);
        if (!self) co_return;
        if (!prepared) {
            fail(QStringLiteral("Ошибка установки обновления"));
            co_return;
        }
        m_progress = 100;
        setStatus(AppUpdateStatus::readyToRestart);
    } catch (const std::exception &e) {
        if (!self) co_return;
        // Reached by exceptions that the steps did not turn into an empty result or false
        // themselves.
        m_logger->logError(QStringLiteral("Update failed: ") + vintorra::errorText(e));
        fail(QStringLiteral("Ошибка обновления: ") + vintorra::errorText(e));
    }
}

// Success changes no state here. If the installer throws, the status becomes error, provided the
// service still exists after the wait.
QCoro::Task<> AppUpdateService::restartApp() {
    QPointer<AppUpdateService> self(this);
    try {
        co_await m_installer->restart();
    } catch (const std::exception &e) {
        if (!self) co_return;
        m_logger->logError(QStringLiteral("Restart failed: ") + vintorra::errorText(e));
        fail(QStringLiteral("Ошибка установки обновления"));
    }
}

} // namespace vintorra
