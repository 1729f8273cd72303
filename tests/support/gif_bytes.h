#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>

namespace vintorra::testing {

// An animated GIF of whole-colour frames, each shown for its own delay (hundredths of a second),
// written by hand since Qt reads GIFs but does not write them. The pixel data is LZW with a clear
// code after every two pixels, so the codes stay three bits wide.
struct GifFrame {
    QColor colour;
    int delayCs = 10;
};

inline QByteArray animatedGif(const QList<GifFrame> &frames, QSize size = {4, 4}) {
    auto le16 = [](QByteArray &out, int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    QByteArray gif("GIF89a");
    le16(gif, size.width());
    le16(gif, size.height());
    gif.append(char(0xF1)).append('\0').append('\0');  // global table of 4 colours
    QList<QColor> palette;
    for (const GifFrame &f : frames)
        if (!palette.contains(f.colour) && palette.size() < 4) palette << f.colour;
    while (palette.size() < 4) palette << Qt::black;
    for (const QColor &c : palette) gif.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
    // Loop forever (the player loops whatever the file says).
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const GifFrame &f : frames) {
        gif.append("\x21\xF9\x04\x00", 4);
        le16(gif, f.delayCs);
        gif.append('\0').append('\0');
        gif.append(',');
        le16(gif, 0);
        le16(gif, 0);
        le16(gif, size.width());
        le16(gif, size.height());
        gif.append('\0');
        // LZW, minimum code size 2: clear = 4, end = 5, codes of 3 bits.
        const int index = static_cast<int>(palette.indexOf(f.colour));
        QList<int> codes;
        const int pixels = size.width() * size.height();
        for (int i = 0; i < pixels; ++i) {
            if (i % 2 == 0) codes << 4;
            codes << index;
        }
        codes << 5;
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= static_cast<quint32>(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0) data.append(char(bits & 0xFF));
        gif.append('\x02');
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.append(char(block.size())).append(block);
        }
        gif.append('\0');
    }
    gif.append(';');
    return gif;
}

} // namespace vintorra::testing
