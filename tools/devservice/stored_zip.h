#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vintorra::devservice {

struct ZipEntry {
    QString name;
    QByteArray data;
    bool executable = false;  // Unix mode 0755 instead of 0644
};

// A zip archive whose entries are stored uncompressed, with Unix modes: enough for the update feed.
QByteArray storedZip(const QList<ZipEntry> &entries);

} // namespace vintorra::devservice
