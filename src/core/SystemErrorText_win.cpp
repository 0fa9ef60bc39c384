/*
 * Turns GetLastError() codes into short Portuguese reasons, as the posix side does for errno.
 * Windows splits some causes over several codes, which are grouped under one text; a code outside
 * the groups is shown by number with the system's own message.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "core/SystemErrorText.h"

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The system's own text for `code`, without the line break it ends with.
QString formattedMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through this
    // argument, hence the cast of a pointer to the pointer. IGNORE_INSERTS is needed because no
    // values are passed for the message's placeholders.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text;
    // A length of 0 means the system has no text for the code, and the result stays empty.
    if (length > 0 && buffer != nullptr) {
        text = QString::fromWCharArray(buffer, int(length)).trimmed();
    }
    // `text` holds its own copy by now. LocalFree() accepts null, so the failed case needs no
    // branch.
    LocalFree(buffer);
    return text;
}

}  // namespace

QString lastSystemErrorText() {
    return windowsErrorText(GetLastError());
}

QString windowsErrorText(unsigned long code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        // Sharing and lock violations mean that another open handle holds the file; the user reads
        // them as a refusal too.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return QStringLiteral("permissão negada");
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return QStringLiteral("disco cheio");
        case kDiskQuotaExceeded:
            return QStringLiteral("cota de disco esgotada");
        case ERROR_WRITE_PROTECT:
            return QStringLiteral("disco somente para leitura");
        case ERROR_FILENAME_EXCED_RANGE:
            return QStringLiteral("nome longo demais");
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return QStringLiteral("a pasta não existe");
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return QStringLiteral("erro de entrada e saída no disco");
        case ERROR_TOO_MANY_OPEN_FILES:
            return QStringLiteral("arquivos abertos demais");
        case ERROR_FILE_TOO_LARGE:
            return QStringLiteral("arquivo grande demais");
        case ERROR_CANT_RESOLVE_FILENAME:
            return QStringLiteral("links simbólicos demais no caminho");
        default:
            // The message is filled in last, so a "%1" left standing in it is not taken for a
            // place to fill.
            return QStringLiteral("erro %1 do sistema (%2)").arg(code).arg(formattedMessage(code));
    }
}
