#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

// An account as the service keeps it. Texts are raw Windows-1252 bytes.
struct AccountRecord {
    long long idx = 0;
    std::string login;
    std::string passwordHash;
    std::string email;
    std::string name;  // blanks kept as "_", as the login reply sends them
    std::string vip;
    std::string elements;
    std::string cda;
    std::string valid;
    bool blocked = false;
};

struct AdventureRecord {
    long long id = 0;
    std::string prefix;
    std::string name;
    long long owner = 0;
};

enum class TextKind { Script = 0, Object = 1, Definitions = 2 };

// What an account keeps, over all its adventures: texts and media files.
struct Usage {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};

// An account's allowance; a write that would leave the account past it (and using more than
// before) is refused.
struct Quota {
    long long owner = 0;
    std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t files = std::numeric_limits<std::uint64_t>::max();
};

enum class PutResult { Stored, OverBytes, OverFiles };

class OpenFile;

// The service's data: one SQLite database (WAL, synchronous=FULL) plus media files named by
// generated ids under DATA/media. Each call borrows a connection of its own from a small
// pool, so readers never wait behind a writer and a large write holds no lock but SQLite's
// own write lock. Every write returns only after its commit. Failures throw
// std::runtime_error.
class Storage {
  public:
    explicit Storage(std::filesystem::path dataDir);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // false when the login is taken
    bool addAccount(const AccountRecord& account);
    std::optional<AccountRecord> account(std::string_view login);
    // false when there is no such account
    bool setBlocked(std::string_view login, bool blocked);

    // false when the prefix is taken
    bool addAdventure(std::string_view prefix, std::string_view name, long long owner);
    std::optional<AdventureRecord> adventure(std::string_view prefix);
    std::vector<AdventureRecord> adventuresOf(long long owner);

    PutResult putText(long long adventure, TextKind kind, std::string_view name,
                      std::string_view content, const Quota& quota = {});
    std::optional<std::string> text(long long adventure, TextKind kind, std::string_view name);
    std::vector<std::string> textNames(long long adventure, TextKind kind);

    // Writes the bytes to a new file, syncs it, then records it; a replaced file is removed.
    PutResult putMedia(long long adventure, std::string_view name, std::string_view bytes,
                       const Quota& quota = {});
    // The stored file, opened: a reader keeps the version it opened, whole, even when it is
    // replaced meanwhile. Null when there is none.
    std::shared_ptr<const OpenFile> openMedia(long long adventure, std::string_view name);
    std::vector<std::string> mediaNames(long long adventure);

    // What the account keeps over all its adventures.
    Usage usage(long long owner);
    // The bytes of a stored text (kind given) or media file (no kind), if there is one.
    std::optional<std::uint64_t> storedSize(long long adventure, std::optional<TextKind> kind,
                                            std::string_view name);

    // Bytes an unprivileged writer may still fill on the data folder's file system.
    std::uint64_t freeBytes() const;

    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::filesystem::path tempDir() const { return dataDir_ / "tmp"; }

  private:
    class Lease;
    sqlite3* openConnection();
    std::filesystem::path mediaDir() const { return dataDir_ / "media"; }

    std::filesystem::path dataDir_;
    std::mutex poolMutex_;
    std::vector<sqlite3*> idle_;
};

// A fresh random id in hex, for media and temporary file names.
std::string randomFileId();
