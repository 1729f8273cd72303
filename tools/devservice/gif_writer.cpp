/*
 * Builds an animated GIF in memory: header, global palette, loop extension, then one control block
 * and one image per frame. Pixels are reduced to palette indices and written as plain 9-bit LZW
 * codes, which a bit packer cuts into the sub-blocks the format wants.
 */
#include "gif_writer.h"

namespace vintorra::devservice {

namespace {

// Colour (r, g, b) sits at index 36r + 6g + b, and steps of 51 reach 255 at 5. The 216 colours are
// filled up with black because the header announces 256 entries.
QList<QRgb> cubePalette() {
    QList<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) palette.append(qRgb(r * 51, g * 51, b * 51));
    while (palette.size() < 256) palette.append(qRgb(0, 0, 0));
    return palette;
}

// Low byte first, as GIF wants: 300 becomes 0x2C, 0x01.
void putShort(QByteArray &out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// 9-bit codes, least significant bit first, cut into sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    // At most 7 bits are left over from the previous code, so 16 bits are the most that m_bits
    // holds.
    void put(int code) {
        m_bits |= quint32(code) << m_count;
        m_count += 9;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    // Pads the last bits with zeros, then puts a length before each part: 600 bytes give parts of
    // 255, 255 and 90. The zero length ends the data. Call it once, after the last code.
    QByteArray blocks() {
        if (m_count > 0) m_bytes.append(char(m_bits & 0xFF));
        QByteArray out;
        for (qsizetype at = 0; at < m_bytes.size(); at += 255) {
            const QByteArray part = m_bytes.mid(at, 255);
            out.append(char(part.size()));
            out.append(part);
        }
        out.append('\0');
        return out;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

} // namespace

QByteArray writeAnimatedGif(const QList<QImage> &frames, int delayCs) {
    if (frames.isEmpty()) return {};
    const QList<QRgb> palette = cubePalette();
    const int width = frames.first().width();
    const int height = frames.first().height();

    QByteArray out("GIF89a");
    putShort(out, width);
    putShort(out, height);
    out.append(char(0xF7));  // a global table of 256 colours
    out.append('\0');
    out.append('\0');
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop forever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    putShort(out, 0);
    out.append('\0');

    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    // The decoder adds a table entry per code after the first; clearing well before 512 entries
    // keeps every code 9 bits wide.
    constexpr int kCodesPerClear = 250;
    for (const QImage &frame : frames) {
        // Every frame is stretched to the size of the first, so the loops below stay inside its
        // scan lines.
        const QImage indexed = frame.convertToFormat(QImage::Format_RGB32)
                                   .scaled(width, height)
                                   .convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
        out.append("\x21\xF9\x04\x04", 4);  // graphic control: keep the frame, delay follows
        putShort(out, delayCs);
        out.append('\0');
        out.append('\0');
        out.append(',');
        putShort(out, 0);
        putShort(out, 0);
        putShort(out, width);
        putShort(out, height);
        out.append('\0');
        out.append(char(8));  // minimum code size
        CodeWriter codes;
        codes.put(kClear);
        int sinceClear = 0;
        for (int y = 0; y < height; ++y) {
            const uchar *line = indexed.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                // New entries start at 258, so 250 codes add 249 and end at 506, short of the 512
                // where codes would widen to 10 bits.
                if (sinceClear == kCodesPerClear) {
                    codes.put(kClear);
                    sinceClear = 0;
                }
                codes.put(line[x]);
                ++sinceClear;
            }
        }
        codes.put(kEnd);
        out.append(codes.blocks());
    }
    out.append(';');
    return out;
}

} // namespace vintorra::devservice
