/*
 * Turns errno values into the short Portuguese reasons placed in failure texts. Several values may
 * share one text, and the default case covers the rest, so the user gets a reason for any number.
 */
#include "core/SystemErrorText.h"

#include <cerrno>
#include <cstring>

// errno is read before anything else runs here, since a later library call may overwrite it.
QString lastSystemErrorText() {
    return systemErrorText(errno);
}

QString systemErrorText(int errnum) {
    switch (errnum) {
        case EACCES:
        case EPERM:
            return QStringLiteral("permissão negada");
        case ENOSPC:
            return QStringLiteral("disco cheio");
        case EDQUOT:
            return QStringLiteral("cota de disco esgotada");
        case EROFS:
            return QStringLiteral("disco somente para leitura");
        case ENAMETOOLONG:
            return QStringLiteral("nome longo demais");
        case EISDIR:
            return QStringLiteral("há uma pasta com esse nome");
        case ENOTDIR:
            return QStringLiteral("o caminho passa por um arquivo que não é pasta");
        case ENOENT:
            return QStringLiteral("a pasta não existe");
        case EIO:
            return QStringLiteral("erro de entrada e saída no disco");
        // The first is the limit of this process, the second that of the whole system.
        case EMFILE:
        case ENFILE:
            return QStringLiteral("arquivos abertos demais");
        case EFBIG:
            return QStringLiteral("arquivo grande demais");
        case ELOOP:
            return QStringLiteral("links simbólicos demais no caminho");
        // The number is kept beside the system's text, so an uncommon error can still be
        // identified: "erro 5000 do sistema (...)".
        default:
            return QStringLiteral("erro %1 do sistema (%2)")
                .arg(errnum)
                .arg(QString::fromLocal8Bit(std::strerror(errnum)));
    }
}
