#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <random>

// The files of a demo adventure. Everything follows from the seed, so a given seed always
// gives the same bytes.
class DemoFiles {
  public:
    explicit DemoFiles(std::uint32_t seed) : random_(seed) {}

    // Windows-1252 text with CR LF lines.
    QByteArray definitions(const QString& name, int scripts, int objects);
    QByteArray script(int number);
    QByteArray object(int number);
    QByteArray openingText(const QString& name);

    // A picture in the format its extension names (png, jpg or gif). With a byte goal the
    // picture is noise sized to come near that many bytes; without, a small drawn scene.
    QByteArray picture(const QString& extension, qint64 bytesGoal);

    // Writes a sound of exactly size bytes (a RIFF WAV, or an Ogg- or MP3-tagged blob) to a
    // file, in pieces, so a very large one never sits in memory. Returns false on a write error.
    bool writeSound(const QString& path, const QString& extension, qint64 size);

  private:
    std::uint32_t next() { return random_(); }
    QByteArray pick(const char* const* words, int count);

    std::mt19937 random_;
};
