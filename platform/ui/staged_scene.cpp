/*
 * Runs a timed play each time the component is enabled, as two sequences started side by side: one
 * fires the cues, the other shows and hides the shot. Both measure game time, not frames. The cue
 * loop depends on the list being sorted by time, which the schema's reader ensures when it loads
 * the cues.
 */
#include "platform/ui/staged_scene.h"

#include <algorithm>

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(StagedScene);

void StagedScene::on_enable() {
    started_at_ = clock().game_nanos();
    run_ = start_sequence(play(), "play");
    // The shot starts hidden, and film() is started only for a window of positive length, so an
    // unset window never shows it.
    show_shot(false);
    if (shot && shot_until > shot_from) start_sequence(film(), "shot");
}

void StagedScene::on_disable() {
    // Hides the shot whether or not film() got as far as its own hide.
    show_shot(false);
}

void StagedScene::show_shot(bool on) {
    if (shot) shot->set_active(on);
}

Sequence StagedScene::film() {
    if (shot_from > 0) co_await wait(shot_from);
    show_shot(true);
    // The second wait is the length of the window: from 2 until 5 waits 2 seconds, then 3.
    co_await wait(shot_until - shot_from);
    show_shot(false);
}

double StagedScene::elapsed() const {
    // The time falls back to 0 once play() has fired its last cue, even if the shot is still
    // showing.
    return playing() ? to_seconds(clock().game_nanos() - started_at_) : 0;
}

Sequence StagedScene::play() {
    const Nanos start = clock().game_nanos();
    for (std::size_t i = 0; i < cues.size(); ++i) {
        // Due times count from the fixed start, so a late wake-up does not add up: with cues at
        // 1.0 and 1.5, waking at 1.02 leaves a wait of 0.48. A cue already due fires without
        // waiting.
        Nanos due = start + to_nanos(cues[i].time);
        if (clock().game_nanos() < due) co_await wait(to_seconds(due - clock().game_nanos()));
        cues[i].binding.fire(world());
    }
}

void StagedScene::describe(Schema<StagedScene>& s) {
    s.field("duration", &StagedScene::duration);
    s.field("shot", &StagedScene::shot);
    s.field("shot_from", &StagedScene::shot_from);
    s.field("shot_until", &StagedScene::shot_until);
    s.custom(
        "cues", "cue[]",
        [](const StagedScene& st) {
            Value a = Value::array();
            for (auto& c : st.cues) {
                Value v = c.binding.to_value();
                v.set("time", c.time);
                a.push_back(std::move(v));
            }
            return a;
        },
        [](StagedScene& st, const Value& v, const Resolver& r) {
            if (!v.is_array()) throw FieldError("expected an array of cues");
            std::vector<Cue> out;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const Value& c = v.items()[i];
                try {
                    const Value* t = c.is_object() ? c.find("time") : nullptr;
                    if (!t || !t->is_number() || t->as_number() < 0)
                        throw FieldError("a cue needs a \"time\" of 0 or more seconds");
                    bool seq = c.find("sequence") != nullptr;
                    out.push_back({t->as_number(), Binding::from_value(c, r, seq)});
                } catch (const FieldError& e) {
                    // The index is the cue's place in the data as written, since sorting comes
                    // later.
                    throw FieldError("cue " + std::to_string(i) + ": " + e.what());
                }
            }
            // The stable sort keeps cues with equal times in their written order, which is the
            // order they fire in.
            std::stable_sort(out.begin(), out.end(),
                             [](const Cue& a, const Cue& b) { return a.time < b.time; });
            st.cues = std::move(out);
        },
        [](StagedScene& st, const HandleMap& m) {
            for (auto& c : st.cues)
                c.binding.remap(m);
        });
    s.state("playing", &StagedScene::run_);
}

} // namespace engine
