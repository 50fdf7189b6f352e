#pragma once
// The preference store: signed 32-bit integers under exact, case-sensitive text keys, kept in
// SQLite. Every write is durable before set() returns, so a kill right after loses nothing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Trace;
class Log;

class PreferenceStore {
public:
    // Opens (or creates) the store at `file`. A file that is not a valid store is moved aside
    // with a timestamp (the new name is reported on `log`), and an empty store takes its place.
    // A store in a folder or on a disk that takes no writes is opened to be read: set() then
    // throws, saying why. Throws std::runtime_error when the folder cannot be created, or there
    // is no store to read and none can be written.
    explicit PreferenceStore(const std::filesystem::path& file, Trace* trace = nullptr, Log* log = nullptr);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // 0 when the key was never written.
    std::int32_t get(const std::string& key) const;
    std::optional<std::int32_t> find(const std::string& key) const;
    // Durable and atomic before it returns; traced as "pref_write".
    void set(const std::string& key, std::int32_t value);
    // Every key and value, sorted by key.
    std::vector<std::pair<std::string, std::int32_t>> list() const;

    const std::filesystem::path& file() const { return file_; }
    // Where a damaged file was moved to when this store opened, if it was.
    const std::optional<std::filesystem::path>& set_aside() const { return set_aside_; }
    // Why writes cannot be kept ("" when they can): the store was opened to be read only.
    const std::string& read_only() const { return read_only_; }

private:
    struct Db;
    // Opens `file` as our store, setting up an empty database; throws when it is something else.
    static std::unique_ptr<Db> open_db(const std::filesystem::path& file, bool read_only);
    std::filesystem::path file_;
    std::optional<std::filesystem::path> set_aside_;
    std::string read_only_;
    std::unique_ptr<Db> db_;
    Trace* trace_;
};

// Key helpers for indexed keys: prefix + plain decimal digits ("Level0", "Vehicle12").
std::string indexed_key(const std::string& prefix, int index);
// A saved flag is set only when it holds exactly 1.
inline bool is_flag_set(std::int32_t value) {
    return value == 1;
}

// The data folder: --data-dir if given, else $XDG_DATA_HOME/busgame, else ~/.local/share/busgame.
std::filesystem::path default_data_dir();

} // namespace engine
