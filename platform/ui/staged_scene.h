#pragma once
// A staged scene: each time its object becomes active it plays from zero, and at the given
// game times fires its cues (call an operation by name, or start a named sequence). Its `shot`
// (a camera, say) is shown from `shot_from` until `shot_until` seconds into each play, and
// hidden whenever the scene is not playing, so a scene that stays shown gives its view back.
#include <vector>

#include "platform/ui/ui.h"

namespace engine {

class StagedScene : public Behaviour {
public:
    struct Cue {
        double time = 0;
        Binding binding;
    };
    std::vector<Cue> cues; // kept in time order
    double duration = 0;   // informational: the length of the staged animation
    Ref<Object> shot;
    double shot_from = 0;
    double shot_until = 0;

    void on_enable() override;
    void on_disable() override;
    bool playing() const { return run_.running(); }
    double elapsed() const;

    static void describe(Schema<StagedScene>& s);

private:
    Sequence play();
    Sequence film();
    void show_shot(bool on);
    SequenceHandle run_;
    Nanos started_at_ = 0;
};

} // namespace engine
