/*
 * Turns paths, clipboard data and raw picture bytes into attachments of the provider, and answers
 * refusals as texts to show. Files on disk are added where they lie, while pasted and camera
 * pictures are first written to a file of their own and then take the same add() step. Each entry
 * point that adds or refuses first hands the context's count limit to the provider, because
 * limitReached() only reads the provider's free slots. Nothing is kept here between calls.
 */
#include "presentation/widgets/composer/attachment_intake.h"

#include "core/utils/file_naming.h"
#include "core/utils/mime_types.h"
#include "domain/use_cases/files/upload_chat_file_use_case.h"
#include "presentation/providers/attachments/attachment_provider.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>

namespace vintorra::attachmentintake {

qint64 sizeCap(std::optional<qint64> maxFileSize) { return UploadChatFileUseCase::effectiveLimit(maxFileSize); }

// Rounds to the nearest whole number, with halves going up: 104857600 bytes give "100" and 1572864
// bytes (1.5 MiB) give "2".
QString capInMiB(qint64 cap) { return QString::number(std::llround(double(cap) / (1024.0 * 1024.0))); }

QString limitNotice(std::optional<int> limit) {
    if (!limit) return QStringLiteral("Достигнут лимит вложений для этого пространства.");
    if (*limit > 0) return QStringLiteral("Максимум %1 вложений в одном сообщении.").arg(*limit);
    return QStringLiteral("Вложения отключены в этом пространстве.");
}

QString attachmentName(const QString &path) {
    // The later of the two separators wins: in "a/b\c.png" they stand at 1 and 3, so the name is
    // "c.png". With neither present both searches give -1, and mid(0) keeps the whole string.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return safeFileName(path.mid(cut + 1));
}

std::optional<QSize> imageSize(const QString &path, const QString &mimeType) {
    if (!mimeType.startsWith(QLatin1String("image/"))) return std::nullopt;
    QImageReader reader(path);
    const QSize size = reader.size();
    // QImageReader answers an invalid size of -1 by -1 when it cannot tell the dimensions, so this
    // check covers unreadable files as well as empty ones.
    if (size.width() < 1 || size.height() < 1) return std::nullopt;
    return size;
}

namespace {

std::optional<int> countLimit(const Context &context) {
    if (!context.maxCount) return std::nullopt;
    // Clamped while still 64 bits wide, so the narrowing to int cannot change the value:
    // 5000000000 becomes 100000 and -7 becomes -1.
    return int(std::clamp<qint64>(*context.maxCount, -1, 100000));
}

bool limitReached(const AttachmentProvider &provider) {
    // No value means that no limit is known, which counts as not reached.
    const auto free = provider.freeSlots();
    return free && *free < 1;
}

// Pictures written by addPictureBytes() come with `knownType`, already told from their bytes;
// other files have their type looked up here. The width and height stay unset for anything but a
// readable image.
bool add(AttachmentProvider &provider, const Context &context, const QString &path, const QString &name, bool temporary,
         std::optional<QString> knownType = std::nullopt) {
    const QString type = knownType.value_or(mimeTypeOfFile(path, name));
    const auto size = imageSize(path, type);
    return provider.addAttachment({context.conversationId, context.spaceId, path, name, type,
                                   size ? std::optional<int>(size->width()) : std::nullopt,
                                   size ? std::optional<int>(size->height()) : std::nullopt, context.maxFileSize,
                                   temporary});
}

} // namespace

std::optional<QString> refusalBeforePicking(AttachmentProvider &provider, const Context &context) {
    provider.updateMaxAttachments(countLimit(context));
    if (!limitReached(provider)) return std::nullopt;
    return limitNotice(provider.maxAttachments());
}

QStringList addFiles(AttachmentProvider &provider, const Context &context, const QStringList &paths, Source source) {
    provider.updateMaxAttachments(countLimit(context));
    QStringList notices;
    const qint64 cap = sizeCap(context.maxFileSize);
    bool someTooLarge = false;
    for (const QString &path : paths) {
        // Asked again for each file, since every successful add() can use up a slot. With two
        // slots free and four files that all fit, the third round stops the loop.
        if (limitReached(provider)) {
            // From the picker the remaining files are dropped quietly once something was added.
            if (source == Source::drop || notices.isEmpty()) notices.append(limitNotice(provider.maxAttachments()));
            break;
        }
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists() || info.isDir()) continue;
        const QString name = attachmentName(info.fileName());
        // A file of exactly the cap still passes. One above it is skipped without ending the loop,
        // so smaller files after it are still added.
        if (info.size() > cap) {
            someTooLarge = true;
            if (source == Source::picker)
                notices.append(QStringLiteral("Файл %1 слишком велик. Максимальный размер: %2 МБ").arg(name, capInMiB(cap)));
            continue;
        }
        add(provider, context, info.absoluteFilePath(), name, false);
    }
    // Stands after the loop so that a drop of three oversized files gives one notice, and so that
    // it is still given when the count limit ended the loop early.
    if (someTooLarge && source == Source::drop)
        notices.append(QStringLiteral("Некоторые файлы превышают максимально допустимый размер (%1 МБ).").arg(capInMiB(cap)));
    return notices;
}

std::optional<QByteArray> clipboardPicture(const QMimeData *data) {
    if (!data) return std::nullopt;
    // A clipboard can offer one picture in several formats, and this order decides which is taken.
    // If the first format on offer has no bytes, the search ends there without trying the others.
    for (const char *format : {"image/gif", "image/png", "image/jpeg", "image/webp"}) {
        if (!data->hasFormat(QLatin1String(format))) continue;
        const QByteArray bytes = data->data(QLatin1String(format));
        if (bytes.isEmpty()) return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

QStringList clipboardFiles(const QMimeData *data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

namespace {

// A picture made here (pasted, or taken with the camera) as a file of its own; `prefix` names it and
// `tooLarge` is the notice, with "%1" for the cap, `unsaved` the one when no file could be written.
struct PictureTexts {
    QString prefix;
    QString tooLarge;
    QString unsaved;
};
// The limit, size and type checks all come before the file is created, so a refused picture leaves
// nothing on disk.
QStringList addPictureBytes(AttachmentProvider &provider, const Context &context, const QByteArray &bytes, const QDateTime &now,
                            const QString &folder, const PictureTexts &texts) {
    if (bytes.isEmpty()) return {};
    provider.updateMaxAttachments(countLimit(context));
    if (limitReached(provider)) return {limitNotice(provider.maxAttachments())};
    const qint64 cap = sizeCap(context.maxFileSize);
    if (bytes.size() > cap)
        return {texts.tooLarge.arg(capInMiB(cap))};
    // The type comes from the leading bytes, not from the format the clipboard claimed, and it
    // also picks the extension below.
    const QString type = mimeTypeFromSignature(bytes.left(kMimeSignatureBytes));
    if (!type.startsWith(QLatin1String("image/"))) return {};
    const QString extension = type == QLatin1String("image/png")    ? QStringLiteral("png")
                              : type == QLatin1String("image/jpeg") ? QStringLiteral("jpg")
                              : type == QLatin1String("image/gif")  ? QStringLiteral("gif")
                              : type == QLatin1String("image/webp") ? QStringLiteral("webp")
                                                                    : QStringLiteral("bin");
    // At 1700000000000 ms a pasted PNG joins as "paste_1700000000000.png", while its file on disk
    // has six random characters in place of the X's before the extension.
    const QString stamp = QString::number(now.toMSecsSinceEpoch());
    // Created with O_EXCL under a random name and readable by this user only, so nobody can plant or
    // read the file in a shared temporary folder.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("%1_%2_XXXXXX.%3").arg(texts.prefix, stamp, extension)));
    // QTemporaryFile would otherwise delete the file when this function returns, while the
    // attachment still needs it. The failure paths below therefore have to remove it themselves.
    file.setAutoRemove(false);
    if (!file.open()) return {texts.unsaved};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // write() may only fill a buffer, so flush() is part of the test: an error such as a full disk
    // can surface there.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(file.fileName());
        return {texts.unsaved};
    }
    // When the provider does not take the attachment, nothing else would remove the file, so it
    // goes here, without a notice.
    if (!add(provider, context, file.fileName(), QStringLiteral("%1_%2.%3").arg(texts.prefix, stamp, extension), true, type))
        QFile::remove(file.fileName());
    return {};
}

} // namespace

// Differs from addCameraPhoto() only in the name prefix and the notice texts.
QStringList addPastedPicture(AttachmentProvider &provider, const Context &context, const QByteArray &bytes,
                             const QDateTime &now, const QString &folder) {
    return addPictureBytes(provider, context, bytes, now, folder,
                           {QStringLiteral("paste"), QStringLiteral("Изображение превышает максимально допустимый размер (%1 МБ)."),
                            QStringLiteral("Не удалось сохранить вставленное изображение")});
}

QStringList addCameraPhoto(AttachmentProvider &provider, const Context &context, const QByteArray &bytes, const QDateTime &now,
                           const QString &folder) {
    return addPictureBytes(provider, context, bytes, now, folder,
                           {QStringLiteral("photo"), QStringLiteral("Файл превышает максимально допустимый размер (%1 МБ)."),
                            QStringLiteral("Не удалось сохранить снимок")});
}

} // namespace vintorra::attachmentintake
