// The settings file: any bytes on disk must read and write back without fault, and what
// the end step writes must read again with the login it was given.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "core/Failure.h"
#include "settings/PasswordProtector.h"
#include "settings/SettingsFile.h"

namespace {
void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = workDir().filePath(QStringLiteral("integrador.ini"));
    // One key for the whole run, like one user's.
    static PasswordProtector protector(workDir().filePath(QStringLiteral("key")));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    SettingsFile settings(path, protector);
    LoginFields fields;
    try {
        settings.startStep(fields);
    } catch (const Failure&) {
    }
    const QStringList read = settings.lines();

    LoginFields end;
    end.login = QStringLiteral("fuzz");
    end.remember = size % 2 == 1;
    end.password = QStringLiteral("senha");
    try {
        settings.endStep(end);
    } catch (const Failure&) {
        return 0;
    }
    if (read.isEmpty()) {
        return 0;
    }

    SettingsFile again(path, protector);
    LoginFields back;
    again.startStep(back);
    check(back.login == end.login);
    if (end.remember) {
        check(back.remember && back.password == end.password);
    }
    return 0;
}
