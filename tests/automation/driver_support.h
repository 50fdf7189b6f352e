#pragma once
// A driver on a quiet headless world, answering in parsed JSON, and a few behaviours that fail on
// purpose.
#include <nlohmann/json.hpp>

#include <string>

#include "platform/automation/driver.h"
#include "platform/core/behaviour.h"
#include "platform/services/standard_services.h"
#include "tests/platform/harness.h"

namespace test {

// Dereferences `target` every frame (and at its start, when asked): with no target, that is a
// fault in an every-frame hook.
class Fragile : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    engine::Ref<engine::Object> other;
    bool fail_at_start = false;
    int taken = 0;
    static inline int counter = 7;

    void start() override {
        if (fail_at_start) target->name();
    }
    void update() override { target->name(); }
    void take(int n) { taken = n; }
    void tick() {}

    static void describe(engine::Schema<Fragile>& s) {
        s.field("target", &Fragile::target);
        s.field("other", &Fragile::other);
        s.field("fail_at_start", &Fragile::fail_at_start);
        s.field("taken", &Fragile::taken);
        s.static_field("counter", &Fragile::counter);
        s.op("take", &Fragile::take);
        s.op("tick", &Fragile::tick);
    }
};

struct DriverSession {
    engine::World world{quiet_options(), engine::standard_services()};
    int level = 0;
    engine::Driver driver{world, {.set_level = [this](int l) { level = l; }}};

    nlohmann::json ask(const std::string& line) { return nlohmann::json::parse(driver.handle(line)); }
    // Loads scene text written to a temporary file.
    nlohmann::json load_text(const std::string& name, const std::string& text) {
        auto file = write_temp(name, text);
        return ask(R"({"cmd":"load","scene":")" + file.string() + "\"}");
    }
};

} // namespace test
