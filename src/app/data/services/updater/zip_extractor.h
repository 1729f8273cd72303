#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vintorra::updater {

class ZipExtractError : public std::runtime_error {
public:
    explicit ZipExtractError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Checks an entry name of an archive and gives the relative path it may be written to, with "/"
// separators. Refuses, by throwing ZipExtractError, every name that could leave the extraction
// folder: absolute names ("/x", "\x", "C:x"), ".." components (with "/" or "\" as separator, since
// Windows reads both), and control characters.
QString safeEntryPath(const QString &entryName);

// Unpacks a zip archive into `folder` (created when missing). Every entry is checked before
// anything is written; symbolic links are refused. Returns the relative paths of the files written.
// Blocking: run it off the UI thread.
QStringList extractZip(const QString &archivePath, const QString &folder);

} // namespace vintorra::updater
