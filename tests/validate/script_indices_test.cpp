// The checks' table of controller entries against the scripts themselves: every operation of the
// controller does exactly as well on a controller holding only the entries the table names as on
// one where every entry is filled. A script that starts using an entry the table misses shows
// here as an extra missing reference.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/scene/validate.h"
#include "tests/level/level_scene.h"

namespace {

// The entries of each array field that the table names; -1 for all of them.
std::map<std::string, std::set<int>> table_entries() {
    std::map<std::string, std::set<int>> out;
    for (auto& r : engine::content_checks().rules)
        if (r.type == "GameManager") out[r.field].insert(r.index);
    return out;
}

struct ByPath : engine::Resolver {
    const engine::Scene& scene;
    explicit ByPath(const engine::Scene& s) : scene(s) {}
    engine::Object* object(const engine::Value& v) const override {
        return v.is_string() ? scene.find(v.as_string()) : nullptr;
    }
};

// Empties every reference of the controller that the table does not name.
void keep_only_table(test::LevelScene& s) {
    auto named = table_entries();
    ByPath resolver(*s.scene);
    for (auto& f : s.gm->type().fields) {
        if (!f.settable || !f.set) continue;
        std::string type = f.type();
        auto it = named.find(f.name);
        if (type == "object[]") {
            engine::Value v = f.get(*s.gm);
            if (it != named.end() && it->second.count(-1)) continue;
            engine::Value kept = engine::Value::array();
            for (std::size_t i = 0; i < v.size(); ++i)
                kept.push_back(it != named.end() && it->second.count(static_cast<int>(i)) ? v.items()[i]
                                                                                          : engine::Value());
            while (kept.size() > 0 && kept.items().back().is_null())
                kept.items().pop_back();
            f.set(*s.gm, kept, resolver);
        } else if ((type == "object" || type == "Animator") && it == named.end()) {
            f.set(*s.gm, engine::Value(), resolver);
        }
    }
}

// Missing references while an operation runs its course, by where they happened.
std::multiset<std::string> aborted_running(const std::string& op, int level, bool table_only) {
    test::LevelScene s({.level = level});
    if (table_only) keep_only_table(s);
    s.world.set_frame_time(0.05);
    s.world.frame();
    if (!op.empty()) s.press(op);
    s.world.advance(40);
    std::multiset<std::string> out;
    for (auto& e : s.world.trace().of_kind("aborted"))
        out.insert(e.data.find("where")->as_string() + ": " + e.data.find("error")->as_string());
    return out;
}

TEST(ScriptIndices, EveryOperationNeedsNoEntryBeyondTheTable) {
    const engine::TypeInfo& gm = engine::TypeRegistry::global().of<game::GameManager>();
    for (int level = 0; level < 10; ++level) {
        // The level start alone: strtpos, Levels and what the start shows.
        EXPECT_EQ(aborted_running("", level, true), aborted_running("", level, false)) << "level " << level;
    }
    for (auto& op : gm.ops) {
        if (op.arg != engine::Arg::Kind::None) continue;
        for (int level : {0, 4, 9})
            EXPECT_EQ(aborted_running(op.name, level, true), aborted_running(op.name, level, false))
                << op.name << " at level index " << level;
    }
}

// A table row naming a field the controller does not have would check nothing.
TEST(ScriptIndices, TheTableNamesRealFields) {
    const engine::TypeInfo& gm = engine::TypeRegistry::global().of<game::GameManager>();
    for (auto& [field, indices] : table_entries())
        EXPECT_TRUE(gm.field(field)) << field;
}

} // namespace
