/*
 * Writes the zip format by hand. For each entry a local header, the name and the raw data go to
 * the output, while a matching directory record gathers in a second buffer. That buffer follows
 * the last entry, and a closing record tells where it begins and how long it is.
 */
#include "zip_builder.h"

#include <array>

namespace vintorra::testing {

namespace {

// CRC-32 by table, one lookup per byte; the table is built once, on the first call. The register
// starts as all ones and is inverted at the end, so empty data gives 0.
quint32 crc32(const QByteArray &data) {
    static const auto table = [] {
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
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
// Low half first, as in put16: 0x04034b50 comes out as the bytes 50 4b 03 04.
void put32(QByteArray &out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

} // namespace

QByteArray buildZip(const QList<ZipEntry> &entries) {
    QByteArray out;
    QByteArray central;
    for (const ZipEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const quint32 crc = crc32(entry.data);
        // Taken before the header is appended, since the directory record must point at the
        // header's first byte; the first entry has 0.
        const auto offset = quint32(out.size());
        const quint16 flags = 0x0800;  // names are UTF-8
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, 0);  // stored
        put16(out, 0);
        put16(out, 0x21);  // 1980-01-01
        put32(out, crc);
        put32(out, quint32(entry.data.size()));
        put32(out, quint32(entry.data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out.append(name);
        out.append(entry.data);

        put32(central, 0x02014b50);
        // The 3 in the upper byte tells readers to take the upper half of the external attributes
        // below as a Unix mode.
        put16(central, entry.unixMode ? quint16((3 << 8) | 20) : quint16(20));  // made by Unix or DOS
        put16(central, 20);
        put16(central, flags);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(entry.data.size()));
        put32(central, quint32(entry.data.size()));
        put16(central, quint16(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, entry.unixMode ? (*entry.unixMode << 16) : (name.endsWith('/') ? 0x10u : 0u));
        put32(central, offset);
        central.append(name);
    }
    // Must be read before the directory is appended, which moves the end of the output.
    const auto centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

} // namespace vintorra::testing
