/*
 * Loads the key from disk, creating it on first need. readOrCreateKeyFile starts with readKeyFile
 * and calls createKeyFile only when the file is missing; an unusable one ends in a Failure, so an
 * existing key is never replaced. Error codes are copied from errno before a cleanup call can
 * change them.
 */
#include "settings/KeyFile.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "common/FdIo.h"
#include "core/Failure.h"

static_assert(SecretKey::size == crypto_secretbox_KEYBYTES);

// sodium_memzero is used because a plain memset just before the object's end may be optimised
// away.
SecretKey::~SecretKey() {
    sodium_memzero(bytes, size);
}

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void cannotCreate(const QString& path, const QString& reason) {
    throw Failure(QStringLiteral("Não foi possível criar a chave de proteção da senha \"%1\": %2")
                      .arg(path, reason));
}

// Writes a new key into a private temporary file beside `path`, then links it in place, so
// the key file is never seen half-written and a file made meanwhile by another run wins.
// Returns false when `path` appeared in between.
bool createKeyFile(const QString& path, SecretKey& key) {
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    if (!folder.exists()) {
        if (!QDir().mkpath(folder.absolutePath())) {
            cannotCreate(path, QStringLiteral("a pasta não pôde ser criada"));
        }
        // Only a folder made here is narrowed to its owner; one that already existed keeps its
        // permissions.
        QFile::setPermissions(folder.absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The temporary file sits in the same folder because link() can't cross file systems. mkstemp
    // writes the final name over the six X, so tempName must be a modifiable buffer.
    QByteArray tempName = QFile::encodeName(
        folder.absoluteFilePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        cannotCreate(path, systemReason(errno));
    }
    randombytes_buf(key.bytes, SecretKey::size);
    // fsync comes before the link, so the name never refers to bytes still waiting to be written
    // out. The chain stops at the first failure, which leaves that call's errno for writeError.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                         writeFully(fd, key.bytes, SecretKey::size) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(tempName.constData());
        cannotCreate(path, systemReason(writeError));
    }
    // link() fails with EEXIST on a taken name, where rename() would replace the other run's key.
    const int linked = ::link(tempName.constData(), QFile::encodeName(path).constData());
    const int linkError = errno;
    ::unlink(tempName.constData());
    if (linked == 0) {
        return true;
    }
    if (linkError == EEXIST) {
        return false;
    }
    cannotCreate(path, systemReason(linkError));
}

}  // namespace

KeyFileState readKeyFile(const QString& path, SecretKey& key, QString& reason) {
    if (path.isEmpty()) {
        reason = QStringLiteral("não há pasta de configuração do usuário");
        return KeyFileState::Unusable;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return KeyFileState::Missing;
        }
        reason = systemReason(errno);
        return KeyFileState::Unusable;
    }
    struct stat st {};
    KeyFileState state = KeyFileState::Read;
    // fstat looks at the opened descriptor, so the checks and the read concern the same file even
    // if the name changes hands meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = QStringLiteral("não é um arquivo comum");
        state = KeyFileState::Unusable;
    } else if (st.st_size != off_t(SecretKey::size)) {
        // The size must be exact: 32 bytes followed by a line feed make 33 and are refused.
        reason = QStringLiteral("tamanho errado (%1 bytes em vez de %2)")
                     .arg(qlonglong(st.st_size))
                     .arg(SecretKey::size);
        state = KeyFileState::Unusable;
    } else if (!readFully(fd, key.bytes, SecretKey::size)) {
        reason = QStringLiteral("não pôde ser lida");
        state = KeyFileState::Unusable;
    }
    ::close(fd);
    // A read that broke off may have left part of the key in the buffer.
    if (state != KeyFileState::Read) {
        sodium_memzero(key.bytes, SecretKey::size);
    }
    return state;
}

void readOrCreateKeyFile(const QString& path, SecretKey& key) {
    // Two rounds at most: a missing file is made, or another run made it meanwhile.
    for (int round = 0; round < 2; ++round) {
        QString reason;
        switch (readKeyFile(path, key, reason)) {
            case KeyFileState::Read:
                return;
            case KeyFileState::Unusable:
                throw Failure(
                    QStringLiteral("A chave de proteção da senha \"%1\" não pode ser usada: %2")
                        .arg(path, reason));
            case KeyFileState::Missing:
                if (createKeyFile(path, key)) {
                    return;
                }
                // Leaves the switch only: the next round reads the other run's key over the unused
                // one left in `key`.
                break;
        }
    }
    cannotCreate(path, QStringLiteral("o arquivo mudou enquanto era criado"));
}
