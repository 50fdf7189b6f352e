#pragma once
// The UI components that scene data binds to the game: buttons, texts, sliders.
#include <string>
#include <vector>

#include "platform/core/behaviour.h"

namespace engine {

// One thing a button press (or a cue) does: call an operation of a behaviour by name.
struct Binding {
    Ref<Object> target;
    std::string type; // the behaviour's type on the target object
    std::string op;
    Arg arg;
    // Calls it as a call into the game (a missing reference ends only this binding).
    void fire(World& world) const;
    Value to_value() const;
    // {"target": path, "type": T, "op": name, "arg": optional int or string}; checks that the
    // target carries T and that T has that operation with that argument.
    static Binding from_value(const Value& v, const Resolver& r, bool sequence_only = false);
    void remap(const HandleMap& m) { FieldTraits<Ref<Object>>::remap(target, m); }
};

class Button : public Component {
public:
    bool interactable = true;
    std::vector<Binding> bindings;

    // Does nothing unless the button is active in the hierarchy, enabled and interactable.
    // Returns whether the press went through.
    bool press();

    static void describe(Schema<Button>& s);
};

class Text : public Component {
public:
    std::string text;
    static void describe(Schema<Text>& s) { s.field("text", &Text::text); }
};

class Slider : public Component {
public:
    double min_value = 0, max_value = 1;
    double value() const { return value_; }
    void set_value(double v); // kept within [min_value, max_value]

    static void describe(Schema<Slider>& s);

private:
    double value_ = 0;
};

} // namespace engine
