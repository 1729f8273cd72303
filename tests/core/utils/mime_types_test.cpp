/*
 * Checks how a MIME type is chosen from the first bytes of a file and from its name. One test
 * hands both straight to mimeTypeOf, the other writes a real file and lets mimeTypeOfFile fetch
 * the bytes.
 */
#include "core/utils/mime_types.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Builds heads that hold zero bytes: a plain literal turned into a QByteArray would end at its
// first zero, so {0, 0, 0, 0x18} would come out empty.
QByteArray bytes(std::initializer_list<int> values, QByteArray tail = {}) {
    QByteArray out;
    for (const int v : values) out.append(char(v));
    return out + tail;
}

} // namespace

// What the bytes say wins over the name; the name decides where the bytes say nothing or where one
// container holds several kinds.
TEST(MimeTypes, SignatureFirstThenExtension) {
    struct Case {
        QByteArray head;
        const char *name;
        const char *type;
    };
    // Names often contradict the bytes on purpose. OggS and PK are shared by several kinds, so
    // there the extension picks one: film.OGV gives video/ogg, song.ogg audio/ogg.
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\nIHDR", "photo.jpg", "image/png"},
        {bytes({0xff, 0xd8, 0xff, 0xe0}), "photo.png", "image/jpeg"},
        {"GIF89a\x01\x00", "loop.webp", "image/gif"},
        {"RIFF\x10\x01\x01\x01WEBPVP8 ", "x.png", "image/webp"},
        {"RIFF\x10\x01\x01\x01WAVEfmt ", "x.bin", "audio/wav"},
        {"%PDF-1.7\n", "report.txt", "application/pdf"},
        {bytes({0, 0, 0, 0x18}, "ftypisom"), "clip.bin", "video/mp4"},
        {bytes({0, 0, 0, 0x18}, "ftypM4A "), "voice.mp4", "audio/mp4"},
        {bytes({0, 0, 0, 0x14}, "ftypqt  "), "clip", "video/quicktime"},
        {bytes({0x1a, 0x45, 0xdf, 0xa3}), "clip", "video/webm"},
        {"OggS\x01\x02", "song.ogg", "audio/ogg"},
        {"OggS\x01\x02", "film.OGV", "video/ogg"},
        {"ID3\x04\x00", "song", "audio/mpeg"},
        {bytes({0xff, 0xfb, 0x90}), "song", "audio/mpeg"},
        {bytes({0xff, 0xf1, 0x50}), "song", "audio/aac"},
        {"fLaC", "song", "audio/flac"},
        {"PK\x03\x04", "table.XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"PK\x03\x04", "archive", "application/zip"},
        // Nothing telling in the bytes: the extension, in any case.
        {"hello", "notes.TXT", "text/plain"},
        {"<svg xmlns=", "icon.svg", "image/svg+xml"},
        {"", "movie.mov", "video/quicktime"},
        {"", "dir.d/archive", "application/octet-stream"},
        {"hello", ".png", "application/octet-stream"},  // a hidden file has no extension
        {"RIFF\x10\x01\x01\x01XXXX", "x.wav", "audio/wav"},
    };
    for (const Case &c : cases) EXPECT_EQ(mimeTypeOf(c.name, c.head), QString(c.type)) << c.name << " " << c.type;
}

TEST(MimeTypes, AFileIsJudgedByItsFirstBytesAndItsName) {
    QTemporaryDir dir;
    QFile file(dir.filePath("upload.tmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    // The long filler after the signature must not change the answer.
    file.write(QByteArray(100000, 'x'));
    file.close();
    EXPECT_EQ(mimeTypeOfFile(file.fileName()), "application/pdf");
    // No file means no bytes, so the extension decides alone.
    EXPECT_EQ(mimeTypeOfFile(dir.filePath("missing.mp3")), "audio/mpeg");
    // The path has no extension here; the second argument supplies the name to judge by.
    EXPECT_EQ(mimeTypeOfFile(dir.filePath("missing"), "shown.csv"), "text/csv");
}
