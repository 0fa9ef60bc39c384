#include "DemoFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kUsage =
    "usage: velmora-demo DIR NAME [--scripts N] [--objects N] [--pictures N] [--sounds N]\n"
    "                    [--sound-bytes B] [--picture-bytes B] [--seed S]\n"
    "Makes the Velmora adventure DIR/NAME: NAME.ini, scripts, objects, pictures, sounds and\n"
    "a stand-in game program NAME.exe.\n";

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The stand-in game: shows the opening text somewhere harmless, whatever is installed.
QByteArray gameScript(const QString& name) {
    return QByteArray(
               "#!/bin/sh\n"
               "# Stand-in for the adventure's game program: shows its opening text.\n"
               "dir=$(cd \"$(dirname \"$0\")\" && pwd)\n"
               "text=$(sed -n '/^\\[Abertura\\]/,$p' \"$dir/") +
           name.toUtf8() +
           QByteArray(
               ".ini\" 2>/dev/null | tail -n +2 | tr -d '\\r' | iconv -f WINDOWS-1252 -t UTF-8 "
               "2>/dev/null)\n"
               "[ -n \"$text\" ] || text=\"") +
           name.toUtf8() +
           QByteArray(
               "\"\n"
               "if command -v notify-send >/dev/null 2>&1; then\n"
               "    notify-send \"Velmora\" \"$text\" 2>/dev/null && exit 0\n"
               "fi\n"
               "if command -v xmessage >/dev/null 2>&1 && [ -n \"${DISPLAY:-}\" ]; then\n"
               "    xmessage -center \"$text\" 2>/dev/null & exit 0\n"
               "fi\n"
               "printf '%s\\n' \"$text\"\n"
               "exit 0\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.contains("--help")) {
        std::fputs(kUsage, args.contains("--help") ? stdout : stderr);
        return args.contains("--help") ? 0 : 2;
    }
    const QString& dir = args[1];
    const QString& name = args[2];
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." ||
        name == "..") {
        std::fputs("velmora-demo: NAME must be a plain folder name\n", stderr);
        return 2;
    }
    qint64 scripts = 3, objects = 2, pictures = 1, sounds = 1, soundBytes = 22050, pictureBytes = 0,
           seed = 1;
    for (int i = 3; i < args.size(); i += 2) {
        bool ok = false;
        const qint64 value = i + 1 < args.size() ? args[i + 1].toLongLong(&ok) : 0;
        qint64* target = args[i] == "--scripts"         ? &scripts
                         : args[i] == "--objects"       ? &objects
                         : args[i] == "--pictures"      ? &pictures
                         : args[i] == "--sounds"        ? &sounds
                         : args[i] == "--sound-bytes"   ? &soundBytes
                         : args[i] == "--picture-bytes" ? &pictureBytes
                         : args[i] == "--seed"          ? &seed
                                                        : nullptr;
        if (target == nullptr || !ok || value < 0) {
            std::fprintf(stderr, "velmora-demo: bad option %s\n%s", qPrintable(args[i]), kUsage);
            return 2;
        }
        *target = value;
    }

    const QString folder = QDir(dir).filePath(name);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "velmora-demo: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    DemoFiles files(static_cast<std::uint32_t>(seed));
    const auto fail = [](const QString& path) {
        std::fprintf(stderr, "velmora-demo: cannot write %s\n", qPrintable(path));
        return 1;
    };
    const auto number = [](qint64 n) { return QString::number(n).rightJustified(3, '0'); };

    const QString ini = folder + "/" + name + ".ini";
    if (!writeFile(ini, files.definitions(name, int(scripts), int(objects)))) {
        return fail(ini);
    }
    for (qint64 i = 1; i <= scripts; ++i) {
        const QString path = folder + "/s" + number(i) + ".scp";
        if (!writeFile(path, files.script(int(i)))) {
            return fail(path);
        }
    }
    for (qint64 i = 1; i <= objects; ++i) {
        const QString path = folder + "/o" + number(i) + ".obj";
        if (!writeFile(path, files.object(int(i)))) {
            return fail(path);
        }
    }
    const QStringList pictureKinds = {"png", "jpg", "gif"};
    for (qint64 i = 1; i <= pictures; ++i) {
        const QString& ext = pictureKinds[(i - 1) % 3];
        const QString path = folder + "/cena" + number(i) + "." + ext;
        if (!writeFile(path, files.picture(ext, pictureBytes))) {
            return fail(path);
        }
    }
    const QStringList soundKinds = {"wav", "ogg", "mp3"};
    for (qint64 i = 1; i <= sounds; ++i) {
        const QString& ext = soundKinds[(i - 1) % 3];
        const QString path = folder + "/som" + number(i) + "." + ext;
        if (!files.writeSound(path, ext, soundBytes)) {
            return fail(path);
        }
    }
    const QString exe = folder + "/" + name + ".exe";
    if (!writeFile(exe, gameScript(name))) {
        return fail(exe);
    }
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                   QFileDevice::ExeOther);
    return 0;
}
