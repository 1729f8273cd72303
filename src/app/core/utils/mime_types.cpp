/*
 * Names the MIME type of a file from its leading bytes and its name. mimeTypeOfFile reads the head
 * and hands it to mimeTypeOf, which asks the signature checks first, then the extension table, and
 * settles on a generic binary type. An empty string means "not known" between these steps, so a
 * check that cannot decide has to return it for the next step to run.
 */
#include "core/utils/mime_types.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace vintorra {

namespace {

// Just the part after the last slash of either kind counts, so a dot in a folder name is not taken
// for an extension: "a.b/readme" gives none. A dot in first place gives none either (".png"),
// while "photo.tar.GZ" gives "gz".
QString extensionOf(const QString &fileName) {
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const QString base = fileName.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : base.mid(dot + 1).toLower();
}

bool startsWith(const QByteArray &head, qsizetype offset, QByteArrayView magic) {
    // The size test must come first: sliced() requires the range to lie inside the head, which may
    // be short or empty.
    return head.size() >= offset + magic.size() && QByteArrayView(head).sliced(offset, magic.size()) == magic;
}

// ISO base media files ("....ftyp<brand>"): the brand tells pictures, sound and video apart.
QString isoMediaType(const QByteArray &head, const QString &extension) {
    // The brand sits in bytes 8 to 11, after the "ftyp" the caller has matched at 4. A shorter
    // head gives a shorter brand that equals none below, which leaves the decision to the
    // extension.
    const QByteArray brand = head.mid(8, 4);
    if (brand == "heic" || brand == "heix" || brand == "mif1") return QStringLiteral("image/heic");
    if (brand == "avif") return QStringLiteral("image/avif");
    if (brand == "M4A " || brand == "M4B ") return QStringLiteral("audio/mp4");
    if (brand == "qt  ") return QStringLiteral("video/quicktime");
    if (extension == QLatin1String("m4a")) return QStringLiteral("audio/mp4");
    return QStringLiteral("video/mp4");
}

} // namespace

QString mimeTypeFromSignature(const QByteArray &head, const QString &fileName) {
    const QString extension = extensionOf(fileName);
    if (startsWith(head, 0, "\x89PNG\r\n\x1a\n")) return QStringLiteral("image/png");
    if (startsWith(head, 0, "\xff\xd8\xff")) return QStringLiteral("image/jpeg");
    if (startsWith(head, 0, "GIF87a") || startsWith(head, 0, "GIF89a")) return QStringLiteral("image/gif");
    if (startsWith(head, 0, "RIFF")) {
        if (startsWith(head, 8, "WEBP")) return QStringLiteral("image/webp");
        if (startsWith(head, 8, "WAVE")) return QStringLiteral("audio/wav");
        if (startsWith(head, 8, "AVI ")) return QStringLiteral("video/x-msvideo");
        // Another RIFF kind stays unknown here, so mimeTypeOf goes on to the extension.
        return {};
    }
    if (startsWith(head, 0, "BM") && head.size() >= 14) return QStringLiteral("image/bmp");
    if (startsWith(head, 0, "II*\0") || startsWith(head, 0, "MM\0*")) return QStringLiteral("image/tiff");
    if (startsWith(head, 0, "%PDF-")) return QStringLiteral("application/pdf");
    if (startsWith(head, 4, "ftyp")) return isoMediaType(head, extension);
    if (startsWith(head, 0, "\x1a\x45\xdf\xa3"))
        return extension == QLatin1String("mkv") ? QStringLiteral("video/x-matroska") : QStringLiteral("video/webm");
    if (startsWith(head, 0, "OggS"))
        return extension == QLatin1String("ogv") ? QStringLiteral("video/ogg") : QStringLiteral("audio/ogg");
    if (startsWith(head, 0, "fLaC")) return QStringLiteral("audio/flac");
    if (startsWith(head, 0, "ID3")) return QStringLiteral("audio/mpeg");
    // MPEG audio frames: eleven sync bits, then an ADTS (AAC) header or an MP3 one with a valid
    // version and layer.
    if (head.size() >= 2 && uchar(head[0]) == 0xff) {
        const uchar b = uchar(head[1]);
        // The mask 0xf6 ignores two bits that vary in ADTS and demands zero layer bits: 0xf1 and
        // 0xf9 both give 0xf0. An MP3's 0xfb gives 0xf2, fails here and passes the next test, as
        // its layer bits (0x02) are not zero and its version bits (0x18) are not the reserved
        // 0x08.
        if ((b & 0xf6) == 0xf0) return QStringLiteral("audio/aac");
        if ((b & 0xe0) == 0xe0 && (b & 0x06) != 0 && (b & 0x18) != 0x08) return QStringLiteral("audio/mpeg");
    }
    if (startsWith(head, 0, "PK\x03\x04")) {
        // Office documents are ZIP archives too, so "report.docx" keeps its own type and the plain
        // archive type is left for names the table does not know.
        const QString byName = mimeTypeFromExtension(fileName);
        return byName.isEmpty() ? QStringLiteral("application/zip") : byName;
    }
    return {};
}

QString mimeTypeFromExtension(const QString &fileName) {
    // Built once, on first use. Keys must be lower case because extensionOf lowers what it
    // returns; a missing key, the empty one included, gives an empty string.
    static const QHash<QString, QString> types = {
        {"png", "image/png"},        {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},        {"webp", "image/webp"},      {"bmp", "image/bmp"},
        {"svg", "image/svg+xml"},    {"heic", "image/heic"},      {"tif", "image/tiff"},
        {"tiff", "image/tiff"},      {"mp4", "video/mp4"},        {"m4v", "video/mp4"},
        {"mov", "video/quicktime"},  {"webm", "video/webm"},      {"mkv", "video/x-matroska"},
        {"avi", "video/x-msvideo"},  {"ogv", "video/ogg"},        {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4"},        {"aac", "audio/aac"},        {"wav", "audio/wav"},
        {"ogg", "audio/ogg"},        {"oga", "audio/ogg"},        {"opus", "audio/ogg"},
        {"flac", "audio/flac"},      {"pdf", "application/pdf"},  {"zip", "application/zip"},
        {"txt", "text/plain"},       {"md", "text/markdown"},     {"csv", "text/csv"},
        {"json", "application/json"}, {"xml", "application/xml"}, {"html", "text/html"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"rtf", "application/rtf"},  {"7z", "application/x-7z-compressed"},
        {"gz", "application/gzip"},  {"tar", "application/x-tar"},
    };
    return types.value(extensionOf(fileName));
}

QString mimeTypeOf(const QString &fileName, const QByteArray &head) {
    QString type = mimeTypeFromSignature(head, fileName);
    if (type.isEmpty()) type = mimeTypeFromExtension(fileName);
    return type.isEmpty() ? QStringLiteral("application/octet-stream") : type;
}

QString mimeTypeOfFile(const QString &path, const QString &name) {
    QFile file(path);
    // A file that cannot be opened gives an empty head, which matches no signature, so the name
    // alone decides.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(kMimeSignatureBytes) : QByteArray();
    return mimeTypeOf(name.isEmpty() ? QFileInfo(path).fileName() : name, head);
}

} // namespace vintorra
