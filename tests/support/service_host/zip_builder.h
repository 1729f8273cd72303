#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra::testing {

// One entry of an archive made by buildZip.
struct ZipEntry {
    QString name;  // taken as given: hostile names ("../x", "/etc/x", "a\\..\\b") are written as they are
    QByteArray data;
    // Unix mode bits (e.g. 0100755 for an executable, 0120777 for a symbolic link whose data is its
    // target); none writes a DOS entry.
    std::optional<quint32> unixMode;
};

// A zip archive in memory, written with libzip: the entries in the given order, deflated, with a
// fixed time stamp so the same entries give the same bytes. Tests use it for archives of any shape
// and the devservice for its update archive. Throws std::runtime_error when libzip refuses.
QByteArray buildZip(const QList<ZipEntry> &entries);

} // namespace vintorra::testing
