/*
 * Unpacks a zip archive in two passes: the first checks every entry's name and type and collects
 * what to write, the second creates the folders and files. Names are reduced to relative paths
 * with forward slashes, and each resulting target must lie under the extraction root. Problems
 * surface as ZipExtractError, and the libzip handles are released by their owners on every way
 * out.
 */
#include "data/services/updater/zip_extractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>
#include <sys/stat.h>

namespace vintorra::updater {

namespace {

struct ArchiveCloser {
    // zip_discard frees the archive without writing anything back, which suits one opened only for
    // reading.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

bool isLink(zip_t *archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    if (system != ZIP_OPSYS_UNIX) return false;
    // Archives made on Unix keep the file mode in the upper 16 bits. A link with mode 0120777 has
    // 0120000 left after the S_IFMT mask, which equals S_IFLNK.
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool isExecutable(zip_t *archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    // Any one of the three execute bits is enough: 0755 & 0111 is 0111, while 0644 & 0111 is 0.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0111) != 0;
}

struct Entry {
    zip_uint64_t index;
    QString relativePath;
    bool directory;
    bool executable;
};

} // namespace

// Worked example: "app\.\data//a.txt" becomes "app/./data//a.txt", then loses the "." and the
// empty part and returns as "app/data/a.txt".
QString safeEntryPath(const QString &entryName) {
    if (entryName.isEmpty()) throw ZipExtractError(QStringLiteral("empty entry name"));
    for (const QChar c : entryName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw ZipExtractError(QStringLiteral("entry name with a control character: %1").arg(entryName));
    }
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A colon is refused anywhere in the name, not just after a drive letter. This test must
    // follow the replacement above, so that a leading "\" is caught as well.
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        throw ZipExtractError(QStringLiteral("entry with an absolute path: %1").arg(entryName));
    QStringList kept;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        // The component is refused, not resolved, so even "a/../b", which would stay inside, is
        // rejected.
        if (part == QLatin1String(".."))
            throw ZipExtractError(QStringLiteral("entry leaves the extraction folder: %1").arg(entryName));
        kept.append(part);
    }
    // Reached by names made only of dots and separators that were skipped, such as "./".
    if (kept.isEmpty()) throw ZipExtractError(QStringLiteral("entry without a name: %1").arg(entryName));
    return kept.join(QLatin1Char('/'));
}

QStringList extractZip(const QString &archivePath, const QString &folder) {
    int openError = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        // The message belongs to the error object, so it is copied into a QString before
        // zip_error_fini releases it.
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ZipExtractError(QStringLiteral("not a readable zip archive: %1").arg(text));
    }

    const QDir root(folder);
    if (!root.mkpath(QStringLiteral(".")))
        throw ZipExtractError(QStringLiteral("cannot create the folder %1").arg(folder));
    // The trailing slash makes the prefix test below stop at a folder boundary: without it,
    // "/tmp/new-other/x" would pass as being under "/tmp/new".
    const QString rootPath = QDir::cleanPath(root.absolutePath()) + QLatin1Char('/');

    // Every name is checked before the first byte is written, so a hostile archive leaves nothing.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    QList<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!rawName) throw ZipExtractError(QStringLiteral("unreadable entry %1").arg(i));
        const QString name = QString::fromUtf8(rawName);
        if (isLink(archive.get(), index))
            throw ZipExtractError(QStringLiteral("symbolic link entries are not accepted: %1").arg(name));
        const QString relative = safeEntryPath(name);
        // A second check, independent of the name rules: the joined path is normalized and must
        // still begin with the root.
        const QString target = QDir::cleanPath(rootPath + relative);
        if (!target.startsWith(rootPath))
            throw ZipExtractError(QStringLiteral("entry leaves the extraction folder: %1").arg(name));
        // The raw name decides whether this is a folder, since safeEntryPath has already dropped
        // the trailing separator: "data/" came back as "data".
        entries.append({index, relative, name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')),
                        isExecutable(archive.get(), index)});
    }

    QStringList written;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (const Entry &entry : entries) {
        const QString target = rootPath + entry.relativePath;
        if (entry.directory) {
            if (!QDir().mkpath(target)) throw ZipExtractError(QStringLiteral("cannot create %1").arg(target));
            continue;
        }
        // An archive may list "lib/a.so" without an entry for "lib/", so parent folders are
        // created for every file.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw ZipExtractError(QStringLiteral("cannot create the folder of %1").arg(target));
        std::unique_ptr<zip_file_t, EntryCloser> source(zip_fopen_index(archive.get(), entry.index, 0));
        if (!source) throw ZipExtractError(QStringLiteral("cannot read %1").arg(entry.relativePath));
        QFile out(target);
        // If two entries reduce to the same path, the later one replaces the earlier one's
        // content.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ZipExtractError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
        for (;;) {
            // Reads at most 64 KiB at a time, so memory use does not grow with the entry's size.
            // Zero means the end; a negative count means that decompression or the checksum
            // failed.
            const zip_int64_t n = zip_fread(source.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
            if (n < 0) throw ZipExtractError(QStringLiteral("corrupt entry %1").arg(entry.relativePath));
            if (n == 0) break;
            if (out.write(buffer.constData(), n) != n)
                throw ZipExtractError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
        }
        out.close();
        // The execute bits are added to the permissions the new file already has; the other mode
        // bits in the archive are not applied.
        if (entry.executable)
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        written.append(entry.relativePath);
    }
    return written;
}

} // namespace vintorra::updater
