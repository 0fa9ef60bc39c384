/*
 * Keeps accounts, adventures and texts in one SQLite database, and media as files whose random
 * names the database records. Each call borrows a connection through Lease, runs Statements on it
 * and gives it back, so several threads can work at once on separate connections. Writes that
 * depend on a quota read the usage and store the item inside one Transaction. A media file is
 * written and renamed before its row is committed, and the file it replaces is removed only after
 * that, so a committed row doesn't point to a file still being written.
 */
#include "Storage.h"

#include <sodium.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "OpenFile.h"
#include "common/FdIo.h"

namespace fs = std::filesystem;

namespace {

// One prepared statement, finalized on scope exit.
class Statement {
  public:
    // When preparing fails the destructor doesn't run, but SQLite then leaves stmt_ null, so there
    // is nothing to finalize.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The bytes must outlive the statement: a large text is not copied once more.
    Statement& bind(int index, std::string_view bytes) {
        // SQLite never finds a blob equal to a text value. Columns written through this overload
        // must therefore be searched through it too, which also makes the comparison one of exact
        // bytes.
        check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_STATIC));
        return *this;
    }
    // SQLite takes its own copy here, so unlike with the blob overload the argument may go away
    // right after the call.
    Statement& bindText(int index, std::string_view text) {
        check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
        return *this;
    }
    Statement& bind(int index, long long value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // true while a row is available
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
    }
    // For inserts: false when a UNIQUE constraint refused the row.
    bool insert() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE) {
            return true;
        }
        // SQLite reports other broken constraints with this code too, such as a reference to a
        // missing row. Callers whose statement already handles duplicates treat false as an error
        // for that reason.
        if (rc == SQLITE_CONSTRAINT) {
            return false;
        }
        throw std::runtime_error(std::string("sqlite insert: ") + sqlite3_errmsg(db_));
    }
    // The pointer is fetched before the size, the order SQLite advises, as a conversion could
    // change both. A blob of length zero comes back as a null pointer and becomes an empty string,
    // the same as NULL.
    std::string bytes(int column) {
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
    }
    long long integer(int column) { return sqlite3_column_int64(stmt_, column); }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) {
            throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
        }
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is copied before it is freed. It can be null, and then the connection's own
        // error text is used.
        const std::string reason = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error("sqlite: " + reason);
    }
}

// BEGIN IMMEDIATE: the write lock from the start, so a read inside can't go stale.
class Transaction {
  public:
    // If BEGIN fails the constructor throws and the destructor doesn't run, so no ROLLBACK is sent
    // for a transaction that never began.
    explicit Transaction(sqlite3* db) : db_(db) { execute(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (db_ != nullptr) {
            // Reached on every exit without a commit, early returns included. Its result is
            // ignored, because a destructor may run during another exception and must not throw.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        execute(db_, "COMMIT");
        // Cleared only once COMMIT has worked; if it throws, db_ is still set and the destructor
        // rolls back.
        db_ = nullptr;
    }

  private:
    sqlite3* db_;
};

// A writer waits this long for SQLite's write lock before the request fails.
constexpr int kBusyMs = 60000;
// Connections kept open between calls; more are opened while many calls run at once.
constexpr std::size_t kIdleConnections = 8;

// Returns only after the bytes are synced, so the caller can rename the file knowing its content
// has reached the disk. O_EXCL makes an existing file an error instead of overwriting it. After a
// failure the partial file stays, and the caller removes it.
void writeAndSync(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    if (!writeFully(fd, bytes.data(), bytes.size())) {
        // close() may change errno, so the cause is kept before it is called.
        const int saved = errno;
        ::close(fd);
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(saved));
    }
    if (::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        throw std::runtime_error("cannot sync " + path.string() + ": " + std::strerror(saved));
    }
    ::close(fd);
}

// Reads by position: the SELECT must name its columns in just this order, from idx as 0 to blocked
// as 9.
AccountRecord readAccount(Statement& s) {
    AccountRecord a;
    a.idx = s.integer(0);
    a.login = s.bytes(1);
    a.passwordHash = s.bytes(2);
    a.email = s.bytes(3);
    a.name = s.bytes(4);
    a.vip = s.bytes(5);
    a.elements = s.bytes(6);
    a.cda = s.bytes(7);
    a.valid = s.bytes(8);
    a.blocked = s.integer(9) != 0;
    return a;
}

// Adds up texts and media over all adventures of one owner. Contents are stored as blobs, so
// length() counts bytes, and COALESCE turns the NULL that SUM gives for no rows into 0.
Usage usageOf(sqlite3* db, long long owner) {
    Statement s(db,
                "SELECT (SELECT COALESCE(SUM(length(t.content)), 0) FROM texts t JOIN adventures a "
                "ON t.adventure = a.id WHERE a.owner = ?1) + (SELECT COALESCE(SUM(m.size), 0) "
                "FROM media m JOIN adventures a ON m.adventure = a.id WHERE a.owner = ?1), "
                "(SELECT COUNT(*) FROM texts t JOIN adventures a ON t.adventure = a.id WHERE "
                "a.owner = ?1) + (SELECT COUNT(*) FROM media m JOIN adventures a ON m.adventure = "
                "a.id WHERE a.owner = ?1)");
    s.bind(1, owner);
    // The query has no outer FROM, so it yields exactly one row even for an owner with nothing
    // stored, and the result of step() needs no test.
    s.step();
    return {static_cast<std::uint64_t>(s.integer(0)), static_cast<std::uint64_t>(s.integer(1))};
}

// Inside the write's transaction: what the account would keep once `old` (the size of the
// item replaced, if any) gives way to `size`.
PutResult withinQuota(sqlite3* db, const Quota& quota, std::optional<long long> old,
                      std::uint64_t size) {
    // With both limits at their maximum there is nothing to compare, so summing up the whole
    // account is skipped.
    if (quota.bytes == std::numeric_limits<std::uint64_t>::max() &&
        quota.files == std::numeric_limits<std::uint64_t>::max()) {
        return PutResult::Stored;
    }
    const Usage before = usageOf(db, quota.owner);
    Usage after = before;
    // With 100 bytes kept, an old item of 30 and a new one of 50, the account would keep 120. A
    // replacement leaves the number of files as it was.
    after.bytes = after.bytes - static_cast<std::uint64_t>(old.value_or(0)) + size;
    after.files += old ? 0 : 1;
    // The file count is judged first, so a new item that breaks both limits is reported as
    // OverFiles.
    if (after.files > quota.files && after.files > before.files) {
        return PutResult::OverFiles;
    }
    // Only growth is refused. If the limit is 100 and the account keeps 120, a replacement that
    // brings it to 110 passes, while one that brings it to 121 doesn't.
    if (after.bytes > quota.bytes && after.bytes > before.bytes) {
        return PutResult::OverBytes;
    }
    return PutResult::Stored;
}

}  // namespace

// 16 random bytes become 32 hex digits, and the buffer has one more place for the closing zero.
// The name says nothing about the item, and writeAndSync() would refuse a repeated one while its
// .part file exists.
std::string randomFileId() {
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return hex;
}

// One borrowed connection, given back on scope exit.
class Storage::Lease {
  public:
    // A lease must be declared before the statements and transactions that use it: they are
    // destroyed in reverse order, so these end before the connection goes back to the pool.
    explicit Lease(Storage& storage) : storage_(storage) {
        {
            std::lock_guard lock(storage_.poolMutex_);
            if (!storage_.idle_.empty()) {
                db_ = storage_.idle_.back();
                storage_.idle_.pop_back();
            }
        }
        if (db_ == nullptr) {
            // Opened outside the lock, so a slow open doesn't hold up other calls that only need
            // an idle connection.
            db_ = storage_.openConnection();
        }
    }
    ~Lease() {
        std::lock_guard lock(storage_.poolMutex_);
        // The limit applies to idle connections, not to those in use: with eight already waiting,
        // a ninth one given back is closed.
        if (storage_.idle_.size() < kIdleConnections) {
            storage_.idle_.push_back(db_);
        } else {
            sqlite3_close(db_);
        }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    operator sqlite3*() const { return db_; }

  private:
    Storage& storage_;
    sqlite3* db_ = nullptr;
};

Storage::Storage(fs::path dataDir) : dataDir_(std::move(dataDir)) {
    // A positive result means the library was already started, so only a negative one is a
    // failure. It has to come before the first randombytes_buf().
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium failed to start");
    }
    fs::create_directories(mediaDir());
    fs::create_directories(tempDir());
    // Leftovers of an interrupted write are never referenced by the database.
    for (const auto& dir : {mediaDir(), tempDir()}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".part") {
                // Removal is best effort: a leftover that can't be deleted doesn't keep the
                // service from starting.
                std::error_code ignored;
                fs::remove(entry.path(), ignored);
            }
        }
    }
    const Lease db(*this);
    execute(db, "PRAGMA journal_mode=WAL");
    execute(db, R"(CREATE TABLE IF NOT EXISTS accounts(
            idx INTEGER PRIMARY KEY, login BLOB NOT NULL UNIQUE, hash BLOB NOT NULL,
            email BLOB NOT NULL, name BLOB NOT NULL, vip BLOB NOT NULL, elements BLOB NOT NULL,
            cda BLOB NOT NULL, valid BLOB NOT NULL, blocked INTEGER NOT NULL DEFAULT 0))");
    execute(db, R"(CREATE TABLE IF NOT EXISTS adventures(
            id INTEGER PRIMARY KEY, prefix BLOB NOT NULL UNIQUE, name BLOB NOT NULL,
            owner INTEGER NOT NULL REFERENCES accounts(idx)))");
    // The key of three columns is what the upsert in putText() names as its conflict target, so
    // the two must change together.
    execute(db, R"(CREATE TABLE IF NOT EXISTS texts(
            adventure INTEGER NOT NULL REFERENCES adventures(id), kind INTEGER NOT NULL,
            name BLOB NOT NULL, content BLOB NOT NULL, PRIMARY KEY(adventure, kind, name)))");
    execute(db, R"(CREATE TABLE IF NOT EXISTS media(
            adventure INTEGER NOT NULL REFERENCES adventures(id), name BLOB NOT NULL,
            file TEXT NOT NULL, size INTEGER NOT NULL, PRIMARY KEY(adventure, name)))");
}

// Closes idle connections only, so every Lease must have ended before the Storage is destroyed.
Storage::~Storage() {
    for (sqlite3* db : idle_) {
        sqlite3_close(db);
    }
}

// SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of a connection. It holds here because a
// Lease takes the connection out of the pool, so one call at a time uses it.
sqlite3* Storage::openConnection() {
    const fs::path dbPath = dataDir_ / "trevanda.sqlite";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening failed; it holds the error text and must
        // still be closed. Closing a null one does nothing.
        const std::string reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + dbPath.string() + ": " + reason);
    }
    try {
        sqlite3_busy_timeout(db, kBusyMs);
        // Per connection: each must sync its own commits and check its own references.
        execute(db, "PRAGMA synchronous=FULL");
        execute(db, "PRAGMA foreign_keys=ON");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

// `a.idx` isn't used: the column is left out, and SQLite gives the row its number. False means the
// login is taken.
bool Storage::addAccount(const AccountRecord& a) {
    const Lease db(*this);
    Statement s(db,
                "INSERT INTO accounts(login, hash, email, name, vip, elements, cda, valid, "
                "blocked) VALUES(?,?,?,?,?,?,?,?,?)");
    s.bind(1, a.login).bind(2, a.passwordHash).bind(3, a.email).bind(4, a.name).bind(5, a.vip);
    s.bind(6, a.elements).bind(7, a.cda).bind(8, a.valid).bind(9, a.blocked ? 1LL : 0LL);
    return s.insert();
}

// The login is compared byte for byte, so "Ana" and "ana" are two accounts.
std::optional<AccountRecord> Storage::account(std::string_view login) {
    const Lease db(*this);
    Statement s(db,
                "SELECT idx, login, hash, email, name, vip, elements, cda, valid, blocked "
                "FROM accounts WHERE login = ?");
    s.bind(1, login);
    if (!s.step()) {
        return std::nullopt;
    }
    return readAccount(s);
}

bool Storage::setBlocked(std::string_view login, bool blocked) {
    const Lease db(*this);
    Statement s(db, "UPDATE accounts SET blocked = ? WHERE login = ?");
    s.bind(1, blocked ? 1LL : 0LL).bind(2, login);
    s.step();
    // Counts rows matched, not values changed, so blocking an account that is already blocked
    // returns true and only an unknown login gives false. The count belongs to this connection,
    // which no other call uses meanwhile.
    return sqlite3_changes(db) > 0;
}

// False means the prefix is taken or the owner doesn't exist, as both break a constraint.
bool Storage::addAdventure(std::string_view prefix, std::string_view name, long long owner) {
    const Lease db(*this);
    Statement s(db, "INSERT INTO adventures(prefix, name, owner) VALUES(?,?,?)");
    s.bind(1, prefix).bind(2, name).bind(3, owner);
    return s.insert();
}

std::optional<AdventureRecord> Storage::adventure(std::string_view prefix) {
    const Lease db(*this);
    Statement s(db, "SELECT id, prefix, name, owner FROM adventures WHERE prefix = ?");
    s.bind(1, prefix);
    if (!s.step()) {
        return std::nullopt;
    }
    return AdventureRecord{s.integer(0), s.bytes(1), s.bytes(2), s.integer(3)};
}

// An owner without adventures gets an empty list. Names are blobs, so they sort by byte value:
// "Zoo" comes before "ant".
std::vector<AdventureRecord> Storage::adventuresOf(long long owner) {
    const Lease db(*this);
    Statement s(db,
                "SELECT id, prefix, name, owner FROM adventures WHERE owner = ? ORDER BY name, "
                "prefix");
    s.bind(1, owner);
    std::vector<AdventureRecord> list;
    while (s.step()) {
        list.push_back({s.integer(0), s.bytes(1), s.bytes(2), s.integer(3)});
    }
    return list;
}

// Reads the old size, checks the quota and writes in one transaction, so two puts to the same
// account at once can't both use the same remaining bytes.
PutResult Storage::putText(long long adventure, TextKind kind, std::string_view name,
                           std::string_view content, const Quota& quota) {
    const Lease db(*this);
    Transaction transaction(db);
    std::optional<long long> old;
    {
        Statement s(db,
                    "SELECT length(content) FROM texts WHERE adventure = ? AND kind = ? AND "
                    "name = ?");
        s.bind(1, adventure).bind(2, static_cast<long long>(kind)).bind(3, name);
        if (s.step()) {
            // Left empty when no such text exists, which withinQuota() takes as one more file. A
            // stored text of length zero gives 0 and counts as a replacement.
            old = s.integer(0);
        }
    }
    const PutResult within = withinQuota(db, quota, old, content.size());
    // Returning here rolls back and frees the write lock; nothing has been written yet.
    if (within != PutResult::Stored) {
        return within;
    }
    Statement s(db,
                "INSERT INTO texts(adventure, kind, name, content) VALUES(?,?,?,?) "
                "ON CONFLICT(adventure, kind, name) DO UPDATE SET content = excluded.content");
    s.bind(1, adventure).bind(2, static_cast<long long>(kind)).bind(3, name).bind(4, content);
    // A duplicate key becomes an update, so a refusal here has another cause, such as an adventure
    // that doesn't exist, and is an error rather than an answer.
    if (!s.insert()) {
        throw std::runtime_error("text refused by the database");
    }
    transaction.commit();
    return PutResult::Stored;
}

// Nothing is returned for an unknown name, while a stored empty text comes back as an empty
// string.
std::optional<std::string> Storage::text(long long adventure, TextKind kind,
                                         std::string_view name) {
    const Lease db(*this);
    Statement s(db, "SELECT content FROM texts WHERE adventure = ? AND kind = ? AND name = ?");
    s.bind(1, adventure).bind(2, static_cast<long long>(kind)).bind(3, name);
    if (!s.step()) {
        return std::nullopt;
    }
    return s.bytes(0);
}

std::vector<std::string> Storage::textNames(long long adventure, TextKind kind) {
    const Lease db(*this);
    Statement s(db, "SELECT name FROM texts WHERE adventure = ? AND kind = ? ORDER BY name");
    s.bind(1, adventure).bind(2, static_cast<long long>(kind));
    std::vector<std::string> names;
    while (s.step()) {
        names.push_back(s.bytes(0));
    }
    return names;
}

// Goes in three steps: an early quota check, the file written and renamed with no database lock
// held, then a short transaction that checks again and points the row at the new file. Other
// writers thus don't wait for this file's sync.
PutResult Storage::putMedia(long long adventure, std::string_view name, std::string_view bytes,
                            const Quota& quota) {
    {
        // Most refusals come before the file is written; the transaction below decides.
        const Lease db(*this);
        std::optional<long long> oldSize;
        Statement old(db, "SELECT size FROM media WHERE adventure = ? AND name = ?");
        old.bind(1, adventure).bind(2, name);
        if (old.step()) {
            oldSize = old.integer(0);
        }
        if (const PutResult within = withinQuota(db, quota, oldSize, bytes.size());
            within != PutResult::Stored) {
            return within;
        }
    }
    const std::string id = randomFileId();
    // The .part ending marks a file as unfinished, and the constructor deletes such files at the
    // next start. Both paths are in the same folder, so the rename stays within one file system.
    const fs::path part = mediaDir() / (id + ".part");
    const fs::path final = mediaDir() / id;
    try {
        writeAndSync(part, bytes);
        fs::rename(part, final);
    } catch (...) {
        std::error_code ignored;
        // If the write failed the file may be missing or partial; the error code overload keeps a
        // failed removal from hiding the first exception.
        fs::remove(part, ignored);
        throw;
    }
    std::optional<std::string> replaced;
    try {
        const Lease db(*this);
        Transaction transaction(db);
        std::optional<long long> oldSize;
        {
            Statement old(db, "SELECT file, size FROM media WHERE adventure = ? AND name = ?");
            old.bind(1, adventure).bind(2, name);
            if (old.step()) {
                // Read under the write lock, so when two puts replace the same name one after the
                // other, the second sees the first one's file and removes it in turn.
                replaced = old.bytes(0);
                oldSize = old.integer(1);
            }
        }
        // Other uploads may have been stored since the early check, so this one decides. The
        // finished file has no row yet and is removed before returning.
        if (const PutResult within = withinQuota(db, quota, oldSize, bytes.size());
            within != PutResult::Stored) {
            std::error_code ignored;
            fs::remove(final, ignored);
            return within;
        }
        Statement s(db,
                    "INSERT INTO media(adventure, name, file, size) VALUES(?,?,?,?) "
                    "ON CONFLICT(adventure, name) DO UPDATE SET file = excluded.file, "
                    "size = excluded.size");
        // `bytes` itself isn't kept in the database, only its size, from which usageOf() takes the
        // account's total.
        s.bind(1, adventure).bind(2, name).bindText(3, id);
        s.bind(4, static_cast<long long>(bytes.size()));
        if (!s.insert()) {
            throw std::runtime_error("media refused by the database");
        }
        transaction.commit();
    } catch (...) {
        std::error_code ignored;
        fs::remove(final, ignored);
        throw;
    }
    // Done after the commit: had the file been removed earlier, a rollback would leave the old row
    // pointing to nothing. A failed removal is ignored, as the new item is already in place.
    if (replaced) {
        std::error_code ignored;
        fs::remove(mediaDir() / *replaced, ignored);
    }
    return PutResult::Stored;
}

Usage Storage::usage(long long owner) {
    const Lease db(*this);
    return usageOf(db, owner);
}

// An empty `kind` means media, any other value a text of that kind. Nothing is returned when no
// such item exists, which differs from an item of size 0.
std::optional<std::uint64_t> Storage::storedSize(long long adventure, std::optional<TextKind> kind,
                                                 std::string_view name) {
    const Lease db(*this);
    Statement s(db, kind ? "SELECT length(content) FROM texts WHERE adventure = ?1 AND name = ?2 "
                           "AND kind = ?3"
                         : "SELECT size FROM media WHERE adventure = ?1 AND name = ?2");
    s.bind(1, adventure).bind(2, name);
    if (kind) {
        // The media query has no third parameter, and binding one there would be an error.
        s.bind(3, static_cast<long long>(*kind));
    }
    if (!s.step()) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(s.integer(0));
}

std::uint64_t Storage::freeBytes() const {
    struct statvfs st {};
    if (::statvfs(dataDir_.c_str(), &st) != 0) {
        throw std::runtime_error("cannot read the free space of " + dataDir_.string() + ": " +
                                 std::strerror(errno));
    }
    // f_bavail counts the blocks open to ordinary processes, without those reserved for the
    // superuser, in units of f_frsize. The cast comes first, so the product is computed in 64
    // bits.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Returns null when the name has no row, and throws for other failures. An opened file stays
// readable even if a replacement removes it afterwards, as its content lasts as long as the
// descriptor.
std::shared_ptr<const OpenFile> Storage::openMedia(long long adventure, std::string_view name) {
    // A replacement may remove the file between the look-up and the open: look again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string file;
        {
            const Lease db(*this);
            Statement s(db, "SELECT file FROM media WHERE adventure = ? AND name = ?");
            s.bind(1, adventure).bind(2, name);
            if (!s.step()) {
                return nullptr;
            }
            // The inner block ends here so that the connection is back in the pool before the file
            // is opened.
            file = s.bytes(0);
        }
        const int fd = ::open((mediaDir() / file).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Only a missing file is worth another look, since a replacement commits its new name
            // before it removes the old file. Any other error would come back the same.
            if (errno == ENOENT) {
                continue;
            }
            throw std::runtime_error("cannot open a stored media file: " +
                                     std::string(std::strerror(errno)));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int saved = errno;
            ::close(fd);
            throw std::runtime_error("cannot read a stored media file: " +
                                     std::string(std::strerror(saved)));
        }
        // The size is taken from the open descriptor, not from the media row, so it belongs to the
        // very file that will be read.
        return std::make_shared<const OpenFile>(fd, static_cast<std::uint64_t>(st.st_size));
    }
    // Reached after three look-ups whose file was gone each time. The limit keeps a row whose file
    // is lost for good from looping forever.
    throw std::runtime_error("a stored media file kept vanishing while opened");
}

// The order is by byte value, as for texts, and an adventure without media gives an empty list.
std::vector<std::string> Storage::mediaNames(long long adventure) {
    const Lease db(*this);
    Statement s(db, "SELECT name FROM media WHERE adventure = ? ORDER BY name");
    s.bind(1, adventure);
    std::vector<std::string> names;
    while (s.step()) {
        names.push_back(s.bytes(0));
    }
    return names;
}
