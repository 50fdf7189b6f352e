#pragma once
// A staged scene: each time its object becomes active it plays from zero, and at the given
// game times fires its cues (call an operation by name, or start a named sequence).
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

    void on_enable() override;
    bool playing() const { return run_.running(); }
    double elapsed() const;

    static void describe(Schema<StagedScene>& s);

private:
    Sequence play();
    SequenceHandle run_;
    Nanos started_at_ = 0;
};

} // namespace engine
