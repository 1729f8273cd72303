/*
 * Builds a zip archive in memory. The local header and data of an entry go straight to the output
 * while its directory record is gathered aside; the directory and the end record follow after the
 * last entry. Sizes and offsets are written in 32 bits, counts and name lengths in 16, without the
 * Zip64 extension, so the input has to stay within those ranges.
 */
#include "stored_zip.h"

#include <QtEndian>

#include <array>

namespace vintorra::devservice {

namespace {

quint32 crc32(const QByteArray &data) {
    // Built once, on the first call: an entry holds the effect of one byte value, so the loop
    // below advances by bytes and not by bits. Empty data gives 0, since the start value and the
    // final XOR cancel.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray storedZip(const QList<ZipEntry> &entries) {
    QByteArray out;
    QByteArray directory;
    for (const ZipEntry &entry : entries) {
        const QByteArray &data = entry.data;
        const QByteArray encodedName = entry.name.toUtf8();
        const quint32 crc = crc32(data);
        // Taken before the header is written, because the directory record must point at the
        // header's first byte.
        const auto offset = static_cast<quint32>(out.size());
        // Local header: version 2.0, UTF-8 names (bit 11), stored, no time stamp.
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, 0);
        put16(out, 0);
        // The DOS date of 1 January 1980: month 1 shifted left by 5, plus day 1, is 0x21. A 0 here
        // would name month 0 and day 0.
        put16(out, 0x21);
        put32(out, crc);
        // Compressed and uncompressed size, equal because the data is stored as it is.
        put32(out, static_cast<quint32>(data.size()));
        put32(out, static_cast<quint32>(data.size()));
        put16(out, static_cast<quint16>(encodedName.size()));
        put16(out, 0);
        out.append(encodedName);
        out.append(data);

        put32(directory, 0x02014b50);
        put16(directory, (3 << 8) | 20);  // made on Unix, so the external attributes carry the mode
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, static_cast<quint32>(data.size()));
        put32(directory, static_cast<quint32>(data.size()));
        put16(directory, static_cast<quint16>(encodedName.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The Unix mode sits in the upper 16 bits: 0100755 is 0x81ED, so the field becomes
        // 0x81ED0000. The leading 0100000 marks a regular file.
        put32(directory, (entry.executable ? 0100755u : 0100644u) << 16);
        put32(directory, offset);
        directory.append(encodedName);
    }
    const auto directoryOffset = static_cast<quint32>(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entries on this disk, then in the whole archive; with a single disk the two agree.
    put16(out, static_cast<quint16>(entries.size()));
    put16(out, static_cast<quint16>(entries.size()));
    put32(out, static_cast<quint32>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

} // namespace vintorra::devservice
