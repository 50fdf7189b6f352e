// busgame prefs: look at and change the saved progress from the command line.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/commands.h"
#include "platform/core/log.h"
#include "platform/services/preferences.h"

namespace app {

namespace {

// Plain decimal only: an optional minus sign and digits, within the signed 32-bit range. Hex,
// fractions and trailing text are refused rather than read as something the user did not mean.
std::optional<std::int32_t> parse_int32(const std::string& text) {
    std::int32_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

struct PrefsArgs {
    std::string key;
    std::string value;
};

// Runs one subcommand against the store; any failure becomes one line on stderr and exit code 1.
template <typename F>
void with_store(const GlobalOptions& options, F body) {
    try {
        engine::Log log;
        engine::PreferenceStore store(options.data_folder() / "prefs.db", nullptr, &log);
        body(store);
    } catch (const std::exception& e) {
        std::cerr << "busgame prefs: " << e.what() << '\n';
        throw CLI::RuntimeError(1);
    }
}

} // namespace

void add_prefs_command(CLI::App& app, GlobalOptions& options) {
    auto* prefs = app.add_subcommand("prefs", "List, read and change the saved progress and settings");
    prefs->require_subcommand(1);
    auto args = std::make_shared<PrefsArgs>();

    auto* list = prefs->add_subcommand("list", "Print every saved key as KEY = VALUE, sorted by key");
    list->callback([&options] {
        with_store(options, [](engine::PreferenceStore& store) {
            for (auto& [key, value] : store.list())
                std::cout << key << " = " << value << '\n';
        });
    });

    auto* get = prefs->add_subcommand("get", "Print the value saved under KEY (0 when it was never saved)");
    get->add_option("KEY", args->key, "Exact, case-sensitive key, e.g. Level0 or TotalCash")->required();
    get->callback([&options, args] {
        with_store(options,
                   [&](engine::PreferenceStore& store) { std::cout << store.get(args->key) << '\n'; });
    });

    auto* set = prefs->add_subcommand("set", "Save VALUE under KEY");
    set->add_option("KEY", args->key, "Exact, case-sensitive key, e.g. Level0 or TotalCash")->required();
    set->add_option("VALUE", args->value, "Whole number from -2147483648 to 2147483647")->required();
    set->callback([&options, args] {
        auto value = parse_int32(args->value);
        if (!value) {
            std::cerr
                << "busgame prefs set: VALUE must be a whole number from -2147483648 to 2147483647, got \""
                << args->value << "\"; nothing was saved\n";
            throw CLI::RuntimeError(2);
        }
        with_store(options, [&](engine::PreferenceStore& store) { store.set(args->key, *value); });
    });
}

} // namespace app
