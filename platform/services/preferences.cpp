#include "platform/services/preferences.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/trace.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// A browser's files live in memory; the page copies the saves folder to lasting storage when
// asked (Module.persistSaves, set by the page; a run under node writes the real files itself).
EM_JS(void, persist_saved_files, (), {
    if (Module["persistSaves"]) Module["persistSaves"]();
});
#else
static void persist_saved_files() {}
#endif

namespace engine {

namespace {

// Marks a SQLite file as ours ("BUSG"), so a database of some other program is never taken for
// a store of ours just because it happens to be valid SQLite.
constexpr int kApplicationId = 0x42555347;
constexpr int kSchemaVersion = 1;
// Compared letter for letter with what the file holds: anything else is not our store.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, "
    "value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647)) WITHOUT ROWID";

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Thrown while checking a file that turns out not to be a store of ours.
struct NotAStore {
    std::string why;
};

// Any other failure, with SQLite's code: a folder or disk that takes no writes can still be read.
struct StoreError : std::runtime_error {
    StoreError(const std::string& what, int code) : std::runtime_error(what), code(code) {}
    int code;
};

bool is_unwritable_code(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR ||
           primary == SQLITE_FULL || primary == SQLITE_PERM;
}

bool is_damage_code(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Damage reported by SQLite means the file is not a store; anything else (locked, no space, no
// permission) is a real error and the file is left alone.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    int code = sqlite3_extended_errcode(db);
    if (is_damage_code(code)) throw NotAStore{sqlite3_errmsg(db)};
    throw StoreError("preferences: " + what + ": " + sqlite3_errmsg(db), code);
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

void prepare(sqlite3* db, Statement& s, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr) != SQLITE_OK)
        fail(db, std::string("preparing ") + sql);
}

std::int64_t pragma_int(sqlite3* db, const char* sql) {
    Statement s;
    prepare(db, s, sql);
    int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW) fail(db, sql);
    return sqlite3_column_int64(s.stmt, 0);
}

std::string column_text(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)))
                : std::string();
}

// The one text a pragma answers ("wal" for the journal mode it ended up in).
std::string column_mode(sqlite3* db, const char* sql) {
    Statement s;
    prepare(db, s, sql);
    if (sqlite3_step(s.stmt) != SQLITE_ROW) fail(db, sql);
    return column_text(s.stmt, 0);
}

// A non-empty file that does not start with SQLite's header is rejected before SQLite sees it,
// so nothing (not even a journal roll-back) ever writes into it.
bool has_foreign_header(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    static constexpr char kMagic[] = "SQLite format 3"; // followed by a NUL: 16 bytes
    char head[sizeof kMagic] = {};
    in.read(head, sizeof head);
    auto got = in.gcount();
    if (got == 0) return false; // an empty file is a fresh database
    return got < static_cast<std::streamsize>(sizeof head) || std::memcmp(head, kMagic, sizeof head) != 0;
}

// Serialises opening (and setting aside) among processes that share the data folder, so two of
// them never both move the same damaged file, nor one move the other's fresh store. Best effort:
// a folder that cannot be locked is used unlocked.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& dir) {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

std::string timestamp_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &local);
    return buf;
}

// Moves the damaged file, and any journal SQLite keeps beside it, to a free timestamped name.
// The journal must go too: left behind it would be played into the fresh store.
std::filesystem::path move_aside(const std::filesystem::path& file) {
    std::string base = file.string() + ".damaged-" + timestamp_now();
    std::filesystem::path aside = base;
    for (int n = 2; std::filesystem::exists(aside); ++n)
        aside = base + "-" + std::to_string(n);
    std::filesystem::rename(file, aside);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path side = file.string() + suffix;
        std::error_code ec;
        if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, aside.string() + suffix, ec);
    }
    return aside;
}

struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db); }
};

} // namespace

struct PreferenceStore::Db {
    Connection conn; // first, so the statements are finalised before it closes
    Statement get, set, list;
    sqlite3* db() const { return conn.db; }
};

PreferenceStore::PreferenceStore(const std::filesystem::path& file, Trace* trace, Log* log)
    : file_(file), trace_(trace) {
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw std::runtime_error("preferences: cannot create folder " + dir.string() + ": " + ec.message());

    FolderLock lock(dir);
    std::string why;
    if (has_foreign_header(file)) {
        why = "not a SQLite database";
    } else {
        try {
            db_ = open_db(file, false);
            return;
        } catch (const NotAStore& e) {
            why = e.why;
        } catch (const StoreError& e) {
            // A read-only folder or a full disk: the saves are still there to be read, and every
            // write says why it cannot be kept.
            std::error_code ec;
            if (!is_unwritable_code(e.code) || !std::filesystem::exists(file, ec)) throw;
            try {
                db_ = open_db(file, true);
            } catch (const NotAStore& damaged) {
                throw std::runtime_error("preferences: " + file.string() +
                                         " is not a valid preference store (" + damaged.why +
                                         ") and cannot be set aside: " + e.what());
            } catch (const std::exception&) {
                throw e;
            }
            read_only_ = e.what();
            if (read_only_.rfind("preferences: ", 0) == 0) read_only_.erase(0, 13);
            return;
        }
    }
    set_aside_ = move_aside(file);
    std::string line = "preferences: " + file.string() + " is not a valid preference store (" + why +
                       "); moved it to " + set_aside_->string() + " and started with empty preferences";
    if (log)
        log->error(line);
    else
        std::cerr << line << '\n';
    try {
        db_ = open_db(file, false);
    } catch (const NotAStore& e) {
        throw std::runtime_error("preferences: cannot start a fresh store at " + file.string() + ": " +
                                 e.why);
    }
    persist_saved_files(); // the file set aside and the fresh one
}

PreferenceStore::~PreferenceStore() = default;

namespace {

// A URI for SQLite naming `file` as it is, whatever its characters.
std::string file_uri(const std::filesystem::path& file) {
    std::string out = "file:";
    for (unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

std::unique_ptr<PreferenceStore::Db> PreferenceStore::open_db(const std::filesystem::path& file,
                                                              bool read_only) {
    auto open = [&](const std::string& name, int flags) {
        auto d = std::make_unique<Db>();
        int rc = sqlite3_open_v2(name.c_str(), &d->conn.db, flags, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = d->conn.db ? sqlite3_errmsg(d->conn.db) : sqlite3_errstr(rc);
            throw StoreError("preferences: cannot open " + file.string() + ": " + msg, rc);
        }
        sqlite3_extended_result_codes(d->db(), 1);
        // Another process holding the store makes us wait, not fail.
        sqlite3_busy_timeout(d->db(), 10000);
        return d;
    };
    std::unique_ptr<Db> d;
    if (!read_only) {
        d = open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } else {
        // Reading a store kept with a write-ahead log needs its shared index beside it. Where
        // that cannot be made (a read-only folder, a full disk) and no log is left over from a
        // killed run, the file alone holds every write, and is read as it is.
        d = open(file.string(), SQLITE_OPEN_READONLY);
        bool readable = true;
        try {
            pragma_int(d->db(), "SELECT count(*) FROM sqlite_schema");
        } catch (const StoreError&) {
            readable = false;
        }
        std::error_code ec;
        auto log = std::filesystem::path(file.string() + "-wal");
        if (!readable && (!std::filesystem::exists(log, ec) || std::filesystem::file_size(log, ec) == 0))
            d = open(file_uri(file) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }
    sqlite3* db = d->db();

    // Checked and, when empty, set up under one write lock, so two processes opening a fresh
    // file at once cannot both create the table.
    exec(db, read_only ? "BEGIN" : "BEGIN IMMEDIATE");
    try {
        std::int64_t app_id = pragma_int(db, "PRAGMA application_id");
        std::int64_t objects = pragma_int(db, "SELECT count(*) FROM sqlite_schema");
        if (app_id == 0 && objects == 0 && read_only) {
            throw StoreError("preferences: " + file.string() + " holds no store yet and cannot be written",
                             SQLITE_READONLY);
        } else if (app_id == 0 && objects == 0) {
            exec(db, kCreateTable);
            exec(db, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
            exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        } else {
            if (app_id != kApplicationId) throw NotAStore{"a SQLite database of another program"};
            if (pragma_int(db, "PRAGMA user_version") != kSchemaVersion)
                throw NotAStore{"an unknown version of the preference store"};
            Statement s;
            prepare(db, s, "SELECT sql FROM sqlite_schema WHERE type='table' AND name='prefs'");
            bool ours = sqlite3_step(s.stmt) == SQLITE_ROW && column_text(s.stmt, 0) == kCreateTable;
            if (!ours || objects != 1) throw NotAStore{"unexpected tables"};
            Statement check;
            prepare(db, check, "PRAGMA quick_check");
            if (sqlite3_step(check.stmt) != SQLITE_ROW || column_text(check.stmt, 0) != "ok")
                throw NotAStore{"the database is corrupt"};
        }
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Write-ahead log with FULL sync: a write is acknowledged once its frame is synced to the log,
    // one sync (plus the folder's when the log is new), where a rollback journal needs five. It
    // survives a kill and a power cut, and other processes read and write alongside through the
    // log's shared index. The log is folded into the file every 64 pages (a few dozen writes)
    // and when the last connection closes, which removes it: between runs the store is one file.
    // Set only once the file is known to be ours: it would rewrite a foreign database's header.
    if (!read_only) {
        if (column_mode(db, "PRAGMA journal_mode=WAL") != "wal") fail(db, "switching to a write-ahead log");
        exec(db, "PRAGMA synchronous=FULL");
        exec(db, "PRAGMA wal_autocheckpoint=64");
        // After a checkpoint the log is cut back to this, so it never keeps the size of a burst.
        exec(db, "PRAGMA journal_size_limit=262144");
    }

    prepare(db, d->get, "SELECT value FROM prefs WHERE key = ?1");
    prepare(db, d->set,
            "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
            "excluded.value");
    prepare(db, d->list, "SELECT key, value FROM prefs ORDER BY key");
    return d;
}

namespace {

// Resets a statement however its use ended, so the next call starts clean.
struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

void bind_key(sqlite3* db, sqlite3_stmt* stmt, const std::string& key) {
    if (sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw std::runtime_error(std::string("preferences: binding a key: ") + sqlite3_errmsg(db));
}

} // namespace

std::optional<std::int32_t> PreferenceStore::find(const std::string& key) const {
    sqlite3_stmt* s = db_->get.stmt;
    Reset reset{s};
    bind_key(db_->db(), s, key);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW)
        throw std::runtime_error("preferences: reading " + key + ": " + sqlite3_errmsg(db_->db()));
    return static_cast<std::int32_t>(sqlite3_column_int64(s, 0));
}

std::int32_t PreferenceStore::get(const std::string& key) const {
    return find(key).value_or(0);
}

void PreferenceStore::set(const std::string& key, std::int32_t value) {
    sqlite3_stmt* s = db_->set.stmt;
    {
        Reset reset{s};
        bind_key(db_->db(), s, key);
        sqlite3_bind_int64(s, 2, value);
        // One statement in autocommit mode: its own transaction, committed and synced when step ends.
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error("preferences: writing " + key + ": " +
                                     (read_only_.empty()
                                          ? sqlite3_errmsg(db_->db())
                                          : file_.string() + " can only be read (" + read_only_ + ")"));
    }
    persist_saved_files();
    if (trace_ && trace_->on()) {
        Value d = Value::object();
        d.set("key", key);
        d.set("value", value);
        trace_->record("pref_write", std::move(d));
    }
}

std::vector<std::pair<std::string, std::int32_t>> PreferenceStore::list() const {
    sqlite3_stmt* s = db_->list.stmt;
    Reset reset{s};
    std::vector<std::pair<std::string, std::int32_t>> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        out.emplace_back(column_text(s, 0), static_cast<std::int32_t>(sqlite3_column_int64(s, 1)));
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("preferences: listing: ") + sqlite3_errmsg(db_->db()));
    return out;
}

std::string indexed_key(const std::string& prefix, int index) {
    if (index < 0) throw std::invalid_argument("indexed_key: negative index " + std::to_string(index));
    return prefix + std::to_string(index);
}

std::filesystem::path default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "busgame";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "busgame";
}

} // namespace engine
