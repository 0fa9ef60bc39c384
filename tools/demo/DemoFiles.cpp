#include "DemoFiles.h"

#include "GifWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStringEncoder>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace {

// Portuguese text goes out as Windows-1252 bytes (Latin-1 covers every letter used here).
QByteArray w(const QString& text) {
    return text.toLatin1();
}

const char* const kPlaces[] = {"salão", "torre",  "cripta",         "jardim",   "biblioteca",
                               "adega", "capela", "ponte levadiça", "masmorra", "cozinha"};
const char* const kThings[] = {"uma lanterna",         "a chave de ferro", "um pergaminho",
                               "a espada enferrujada", "um cálice",        "a corda",
                               "o mapa rasgado",       "uma vela"};
const char* const kVerbs[] = {"examinar", "pegar", "abrir", "ler", "empurrar", "acender"};

constexpr int kCount(const auto& array) {
    return static_cast<int>(std::size(array));
}

}  // namespace

QByteArray DemoFiles::pick(const char* const* words, int count) {
    return w(QString::fromUtf8(words[next() % static_cast<std::uint32_t>(count)]));
}

QByteArray DemoFiles::openingText(const QString& name) {
    return w(QStringLiteral("Bem-vindo ao %1!\r\nVocê está diante dos portões do castelo. "
                            "A noite cai e a névoa sobe do fosso.\r\n")
                 .arg(name));
}

QByteArray DemoFiles::definitions(const QString& name, int scripts, int objects) {
    QByteArray text;
    text += "[Adventure]\r\n";
    text += "Nome=" + w(name) + "\r\n";
    text += w(QStringLiteral("Autor=Equipe de demonstração\r\n"));
    text += "Idioma=pt\r\n";
    text += "Scripts=" + QByteArray::number(scripts) + "\r\n";
    text += "Objetos=" + QByteArray::number(objects) + "\r\n";
    text += "Inicio=s001\r\n";
    text += "[Abertura]\r\n";
    text += openingText(name);
    return text;
}

QByteArray DemoFiles::script(int number) {
    QByteArray text;
    text += "; script " + QByteArray::number(number) + "\r\n";
    text += w(QStringLiteral("LOCAL ")) + pick(kPlaces, kCount(kPlaces)) + "\r\n";
    text += w(QStringLiteral("DESCRIÇÃO Você está no ")) + pick(kPlaces, kCount(kPlaces)) +
            w(QStringLiteral(". Há ")) + pick(kThings, kCount(kThings)) +
            w(QStringLiteral(" no chão.\r\n"));
    const int actions = 2 + static_cast<int>(next() % 4);
    for (int i = 0; i < actions; ++i) {
        text += "SE " + pick(kVerbs, kCount(kVerbs)) + " " + pick(kThings, kCount(kThings)) +
                w(QStringLiteral(" ENTÃO VÁ s")) +
                QByteArray::number(1 + next() % 999).rightJustified(3, '0') + "\r\n";
    }
    text += "FIM\r\n";
    return text;
}

QByteArray DemoFiles::object(int number) {
    QByteArray text;
    text += "; objeto " + QByteArray::number(number) + "\r\n";
    text += "NOME " + pick(kThings, kCount(kThings)) + "\r\n";
    text += "PESO " + QByteArray::number(1 + next() % 20) + "\r\n";
    text += w(QStringLiteral("LOCAL ")) + pick(kPlaces, kCount(kPlaces)) + "\r\n";
    text += "FIM\r\n";
    return text;
}

QByteArray DemoFiles::picture(const QString& extension, qint64 bytesGoal) {
    QImage image;
    if (bytesGoal > 0) {
        // Noise doesn't compress: about 3 bytes a pixel for PNG, 1 for the 8-bit GIF.
        const double perPixel = extension == "gif" ? 1.0 : 3.0;
        const int side = std::max(1, static_cast<int>(std::sqrt(double(bytesGoal) / perPixel)));
        image = QImage(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x) {
                line[x] = 0xFF000000u | (next() & 0xFFFFFFu);
            }
        }
    } else {
        image = QImage(160, 100, QImage::Format_RGB32);
        const int hue = static_cast<int>(next() % 360);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const bool tower = (x / 20) % 3 == 1 && y > 30 - (x % 20 < 5 ? 10 : 0);
                const int light = tower ? 60 : 200 - y;
                line[x] = QColor::fromHsv(hue, 120, std::clamp(light, 0, 255)).rgb();
            }
        }
    }
    if (extension == "gif") {
        return gifFromImage(image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, extension == "jpg" ? "JPG" : "PNG", extension == "jpg" ? 95 : -1);
    return bytes;
}

bool DemoFiles::writeSound(const QString& path, const QString& extension, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray head;
    if (extension == "wav") {
        // RIFF header of 8-bit mono PCM at 11025 Hz; sizes stop at the 32-bit limit.
        const qint64 data = std::max<qint64>(0, size - 44);
        const auto le32 = [&head](quint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            head.append(b, 4);
        };
        const auto le16 = [&head](quint16 v) {
            char b[2];
            qToLittleEndian(v, b);
            head.append(b, 2);
        };
        head += "RIFF";
        le32(static_cast<quint32>(std::min<qint64>(data + 36, 0xFFFFFFFF)));
        head += "WAVEfmt ";
        le32(16);
        le16(1);
        le16(1);
        le32(11025);
        le32(11025);
        le16(1);
        le16(8);
        head += "data";
        le32(static_cast<quint32>(std::min<qint64>(data, 0xFFFFFFFF)));
    } else if (extension == "ogg") {
        head = QByteArray("OggS\0\2", 6);
    } else {
        head = QByteArray("ID3\3\0\0\0\0\0\0", 10);
    }
    head.truncate(static_cast<qsizetype>(std::min<qint64>(head.size(), size)));
    if (file.write(head) != head.size()) {
        return false;
    }
    // A tone with a little noise, written a megabyte at a time: one second of tone is
    // computed once, the noise comes from a cheap xorshift seeded from the seed's stream.
    const double step = 2.0 * M_PI * (220.0 + next() % 440) / 11025.0;
    std::vector<unsigned char> tone(11025);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<unsigned char>(124 + 60 * std::sin(step * double(i)));
    }
    std::uint32_t noise = next() | 1u;
    QByteArray chunk(1 << 20, '\0');
    qint64 written = head.size();
    std::size_t sample = 0;
    while (written < size) {
        const qint64 n = std::min<qint64>(chunk.size(), size - written);
        char* out = chunk.data();
        for (qint64 i = 0; i < n; ++i) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            out[i] = static_cast<char>(tone[sample] + (noise & 7));
            if (++sample == tone.size()) {
                sample = 0;
            }
        }
        if (file.write(chunk.constData(), n) != n) {
            return false;
        }
        written += n;
    }
    return file.flush();
}
