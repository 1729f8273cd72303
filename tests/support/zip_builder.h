#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra::testing {

// Builds small zip archives (stored, no compression) byte by byte, so tests and the devservice can
// make archives with any entry name, hostile ones included, without an archiver.
struct ZipEntry {
    QString name;
    QByteArray data;
    // Unix mode bits (e.g. 0100755 for an executable, 0120777 for a symbolic link); none writes a
    // DOS entry.
    std::optional<quint32> unixMode;
};

QByteArray buildZip(const QList<ZipEntry> &entries);

} // namespace vintorra::testing
