// The update feed at "/desktop/updates.json": one version above the client this devservice was built
// with, and an archive to download, check and unpack. The updater only takes an archive that holds
// the program, so the archive carries the client program of this very build (installing it changes
// nothing) and a short note; it is built when the feed is read, so it follows rebuilds.
#include "dev_service.h"
#include "families/families.h"
#include "zip_builder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifndef VINTORRA_DEVSERVICE_CLIENT_VERSION
#define VINTORRA_DEVSERVICE_CLIENT_VERSION "1.0.0"
#endif
#ifndef VINTORRA_DEVSERVICE_CLIENT_BUILD
#define VINTORRA_DEVSERVICE_CLIENT_BUILD "0"
#endif
#ifndef VINTORRA_DEVSERVICE_CLIENT_PROGRAM
#define VINTORRA_DEVSERVICE_CLIENT_PROGRAM ""
#endif

namespace vintorra::devservice {

namespace {

// The client's version with its last part raised by one.
QString nextVersion(const QString &version) {
    QStringList parts = version.split(QLatin1Char('.'));
    while (parts.size() < 3) parts.append(QStringLiteral("0"));
    parts.last() = QString::number(parts.last().toInt() + 1);
    return parts.join(QLatin1Char('.'));
}

class UpdateFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        m_version = nextVersion(QStringLiteral(VINTORRA_DEVSERVICE_CLIENT_VERSION));
        const int build = QStringLiteral(VINTORRA_DEVSERVICE_CLIENT_BUILD).toInt();
        // Without a build number on the client the versions decide.
        m_buildNumber = build >= 1 ? QString::number(build + 1) : QString();
        m_archivePath = QStringLiteral("/desktop/vintorra-%1.zip").arg(m_version);

        service.http().route(HttpRoutes::Method::Get, QStringLiteral("/desktop/updates.json"), [this](const QHttpServerRequest &) {
            refreshArchive();
            const QJsonObject windows{
                {"version", m_version},
                {"build_number", m_buildNumber},
                {"download_url", m_service->httpUrl(m_archivePath).toString()},
                {"file_size", m_archive.size()},
                {"sha256", QString::fromLatin1(QCryptographicHash::hash(m_archive, QCryptographicHash::Sha256).toHex())},
                {"release_notes", QStringLiteral("Тестовое обновление локального devservice.")},
                {"mandatory", false}};
            return QHttpServerResponse(QJsonObject{{"windows", windows}});
        });
        service.http().route(HttpRoutes::Method::Get, m_archivePath,
                             [this](const QHttpServerRequest &) { return httpBytes(m_archive, "application/zip"); });
    }

private:
    void refreshArchive() {
        const QFileInfo program(QStringLiteral(VINTORRA_DEVSERVICE_CLIENT_PROGRAM));
        const QDateTime stamp = program.exists() ? program.lastModified() : QDateTime();
        if (!m_archive.isEmpty() && stamp == m_programStamp) return;
        m_programStamp = stamp;
        QList<testing::ZipEntry> entries{
            {QStringLiteral("vintorra/UPDATE_NOTES.txt"),
             QStringLiteral("Test update %1 from the local devservice.\n").arg(m_version).toUtf8(), 0100644}};
        QFile file(program.absoluteFilePath());
        if (program.exists() && file.open(QIODevice::ReadOnly))
            entries.append({QStringLiteral("vintorra/") + program.fileName(), file.readAll(), 0100755});
        else
            m_service->say(QStringLiteral("Update feed: client program not found; the archive holds only a note"));
        m_archive = testing::buildZip(entries);
    }

    DevService *m_service = nullptr;
    QDateTime m_programStamp;
    QString m_version;
    QString m_buildNumber;
    QByteArray m_archive;
    QString m_archivePath;
};

} // namespace

std::unique_ptr<ServiceFamily> makeUpdateFamily() { return std::make_unique<UpdateFamily>(); }

} // namespace vintorra::devservice
