/*
 * Supplies a fixed program name, an empty install mark, and the arguments decoded from the
 * locale's 8-bit encoding.
 */
#include "app/ProgramFile.h"

QString programFileName() {
    return QStringLiteral("integrador.bin");
}

QString installMarkName() {
    return {};
}

QStringList programArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}
