#include "GifWriter.h"

namespace {

// Packs variable-width codes least significant bit first, in sub-blocks of up to 255 bytes.
class CodeWriter {
  public:
    explicit CodeWriter(QByteArray& out) : out_(out) {}
    void put(int code, int width) {
        bits_ |= static_cast<quint32>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            byte(static_cast<char>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void finish() {
        if (count_ > 0) {
            byte(static_cast<char>(bits_ & 0xFF));
        }
        flushBlock();
        out_.append('\0');
    }

  private:
    void byte(char b) {
        block_.append(b);
        if (block_.size() == 255) {
            flushBlock();
        }
    }
    void flushBlock() {
        if (!block_.isEmpty()) {
            out_.append(static_cast<char>(block_.size()));
            out_.append(block_);
            block_.clear();
        }
    }
    QByteArray& out_;
    QByteArray block_;
    quint32 bits_ = 0;
    int count_ = 0;
};

void put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

QByteArray gifFromImage(const QImage& source) {
    // 3-3-2 bits of red, green and blue: a fixed palette of 256 colours.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QByteArray out("GIF89a");
    put16(out, image.width());
    put16(out, image.height());
    out.append(static_cast<char>(0xF7));  // global table of 256 entries
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < 256; ++i) {
        out.append(static_cast<char>(((i >> 5) & 7) * 255 / 7));
        out.append(static_cast<char>(((i >> 2) & 7) * 255 / 7));
        out.append(static_cast<char>((i & 3) * 255 / 3));
    }
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, image.width());
    put16(out, image.height());
    out.append('\0');
    out.append(static_cast<char>(8));  // minimum code size

    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    CodeWriter codes(out);
    codes.put(kClear, 9);
    int sinceClear = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int index = (qRed(p) >> 5) << 5 | (qGreen(p) >> 5) << 2 | (qBlue(p) >> 6);
            codes.put(index, 9);
            // The decoder adds a table entry per code; clear before codes would need 10 bits.
            if (++sinceClear == 250) {
                codes.put(kClear, 9);
                sinceClear = 0;
            }
        }
    }
    codes.put(kEnd, 9);
    codes.finish();
    out.append(';');
    return out;
}
