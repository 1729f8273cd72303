#include "core/utils/file_naming.h"

#include "core/utils/visible_text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace vintorra {

namespace {

constexpr qsizetype kMaxNameLength = 200;
const QString kFallbackName = QStringLiteral("file");

bool isForbidden(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("<>:\"/\\|?*").contains(c);
}

QString trimTrailingDotsAndSpaces(QString name) {
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))) name.chop(1);
    return name;
}

bool isReservedDeviceName(const QString &name) {
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Windows ignores what follows the first dot, and blanks before it.
    const QString base = trimTrailingDotsAndSpaces(name.section(QLatin1Char('.'), 0, 0));
    return reserved.match(base).hasMatch();
}

// Cuts to at most `max` UTF-16 units without leaving half of a surrogate pair.
QString cutAt(const QString &text, qsizetype max) {
    if (text.size() <= max) return text;
    qsizetype end = max;
    if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    return text.left(end);
}

QString capLength(const QString &name) {
    if (name.size() <= kMaxNameLength) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    if (extension.isEmpty() || extension.size() >= kMaxNameLength / 2) return cutAt(name, kMaxNameLength);
    return cutAt(name.left(dot), kMaxNameLength - extension.size()) + extension;
}

// `base` and `extension` as the numbered variants split them: at the last ".".
std::pair<QString, QString> splitExtension(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

bool isTaken(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();  // a dangling link would send the write elsewhere
}

} // namespace

QString safeFileName(const QString &name) {
    QString last = withoutInvisibleFormatting(name).section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    QString cleaned;
    cleaned.reserve(last.size());
    for (QChar c : std::as_const(last))
        if (!isForbidden(c)) cleaned.append(c);
    cleaned = trimTrailingDotsAndSpaces(cleaned);
    if (cleaned.isEmpty()) return kFallbackName;
    if (isReservedDeviceName(cleaned)) cleaned.prepend(QLatin1Char('_'));
    cleaned = trimTrailingDotsAndSpaces(capLength(cleaned));
    return cleaned.isEmpty() ? kFallbackName : cleaned;
}

QCoro::Task<QString> resolveTargetFile(QString folder, QString name) {
    const QString safe = safeFileName(name);
    const QString dir = QDir::cleanPath(folder);
    QString candidate = dir + QLatin1Char('/') + safe;
    if (isTaken(candidate)) {
        const std::pair<QString, QString> parts = splitExtension(safe);
        for (qint64 n = 1;; ++n) {
            candidate = dir + QLatin1Char('/') + parts.first + QStringLiteral("_(%1)").arg(n) + parts.second;
            if (!isTaken(candidate)) break;
        }
    }
    // The name holds no separator, so this holds by construction; checked anyway because the path
    // is about to be written with content from someone else.
    const QFileInfo target(candidate);
    const QString folderCanonical = QFileInfo(dir).canonicalFilePath();
    const QString parent = target.absoluteDir().canonicalPath();
    const bool inside = folderCanonical.isEmpty() ? QDir::cleanPath(target.absolutePath()) == QDir(dir).absolutePath()
                                                  : parent == folderCanonical;
    if (!inside || target.fileName() == QLatin1String("..") || target.fileName() == QLatin1String("."))
        throw std::runtime_error("File name leaves the target folder");
    co_return candidate;
}

QString imageExtensionFromMime(const QString &mimeType) {
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("image/gif")) return QStringLiteral(".gif");
    if (type == QLatin1String("image/png")) return QStringLiteral(".png");
    if (type == QLatin1String("image/webp")) return QStringLiteral(".webp");
    if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg")) return QStringLiteral(".jpg");
    return QStringLiteral(".png");
}

QString ensureImageExtension(const QString &name, const QString &mimeType) {
    static const QStringList accepted = {QStringLiteral(".gif"),  QStringLiteral(".png"), QStringLiteral(".jpg"),
                                         QStringLiteral(".jpeg"), QStringLiteral(".webp"), QStringLiteral(".bmp"),
                                         QStringLiteral(".svg")};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && accepted.contains(name.mid(dot).toLower())) return name;
    return name + imageExtensionFromMime(mimeType);
}

QString memeFileName(const QString &title, const QString &mimeType) {
    // A title is anyone's text: only a plain base name may reach the save folder. Made safe before
    // the extension is judged ("x.gif/.." must not count as a GIF) and after it is added (length).
    const QString base = title.trimmed().isEmpty() ? QStringLiteral("meme") : safeFileName(title);
    return safeFileName(ensureImageExtension(base, mimeType));
}

} // namespace vintorra
