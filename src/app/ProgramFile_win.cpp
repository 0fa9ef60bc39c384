#include "app/ProgramFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

QString programFileName() {
    return QStringLiteral("Integrador.exe");
}

// The installer's own: it is what tells an installed program from a copy in a Velmora folder,
// since the user may write in the install folder (or Windows makes it seem so).
QString installMarkName() {
    return QStringLiteral("installed.mark");
}

QStringList programArguments(int argc, char* argv[]) {
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList arguments;
    if (wide == nullptr) {
        for (int i = 0; i < argc; ++i) {
            arguments << QString::fromLocal8Bit(argv[i]);
        }
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments << QString::fromWCharArray(wide[i]);
    }
    LocalFree(wide);
    return arguments;
}
