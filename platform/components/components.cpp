/*
 * Registers six scene component types and gives them their behaviour and the schema through which
 * their fields are set and read. Sound requests pass from a source to the world's AudioSystem,
 * which applies the shared listener volume and records a trace event. Animator parameters must be
 * declared with a kind before a set of that kind takes effect, and material slots are addressed by
 * index. Both of those have hand-written schema properties, whose getter output has a form the
 * matching setter accepts.
 */
#include "platform/components/components.h"

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(Animator);
ENGINE_REGISTER(AudioSource);
ENGINE_REGISTER(Light);
ENGINE_REGISTER(Camera);
ENGINE_REGISTER(ConfigurableJoint);
ENGINE_REGISTER(Renderer);

void Animator::declare(const std::string& name, Kind kind) {
    // Declaring a name again replaces its entry, so the value goes back to 0 and the kind may
    // change.
    params_[name] = Param{kind, 0};
}

bool Animator::declares(const std::string& name, Kind kind) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second.kind == kind;
}

void Animator::set_integer(const std::string& name, int value) {
    // A lookup with find, not operator[], keeps a set from creating a parameter nobody declared.
    // An unknown name or another kind is dropped without an error.
    auto it = params_.find(name);
    if (it != params_.end() && it->second.kind == Kind::Int) it->second.value = value;
}

void Animator::set_bool(const std::string& name, bool value) {
    auto it = params_.find(name);
    // Booleans share the integer storage as 0 or 1, which get_bool turns back by testing against
    // 0.
    if (it != params_.end() && it->second.kind == Kind::Bool) it->second.value = value ? 1 : 0;
}

int Animator::get_integer(const std::string& name) const {
    auto it = params_.find(name);
    // A result of 0 can be a stored zero, an undeclared name or a boolean parameter; declares()
    // tells the first from the other two.
    return it != params_.end() && it->second.kind == Kind::Int ? it->second.value : 0;
}

bool Animator::get_bool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second.kind == Kind::Bool && it->second.value != 0;
}

void Animator::describe(Schema<Animator>& s) {
    // {"door": "int", "open": "bool"} declares; {"door": 1, "open": true} declares and sets.
    s.property(
        "parameters", "parameters",
        [](const Animator& a) {
            Value v = Value::object();
            // Values are written, not kind names, and the JSON type carries the kind: an Int
            // holding 1 comes out as 1, a Bool holding 1 as true. The setter below picks its
            // branch by that type.
            for (auto& [name, p] : a.params_)
                v.set(name, p.kind == Kind::Int ? Value(p.value) : Value(p.value != 0));
            return v;
        },
        [](Animator& a, const Value& v) {
            if (!v.is_object()) throw FieldError("expected an object of parameter kinds or values");
            // Entries are applied one at a time onto the existing parameters. Names not mentioned
            // keep their values, and entries before one that throws stay applied.
            for (std::size_t i = 0; i < v.keys().size(); ++i) {
                const Value& x = v.items()[i];
                const std::string& name = v.keys()[i];
                if (x.is_string() && x.as_string() == "int")
                    a.declare(name, Kind::Int);
                else if (x.is_string() && x.as_string() == "bool")
                    a.declare(name, Kind::Bool);
                else if (x.is_int()) {
                    // The declaration has to come first, because set_integer ignores a name that
                    // is unknown or of another kind.
                    a.declare(name, Kind::Int);
                    a.set_integer(name, static_cast<int>(x.as_int()));
                } else if (x.is_bool()) {
                    a.declare(name, Kind::Bool);
                    a.set_bool(name, x.as_bool());
                } else {
                    throw FieldError("parameter \"" + name +
                                     "\" must be \"int\", \"bool\", an integer or a boolean");
                }
            }
        });
}

void AudioSystem::set_listener_volume(double v) {
    // The value is stored as given, with no clamping. It affects sounds started from now on;
    // events already recorded keep their volume.
    listener_volume_ = v;
    if (world_.trace().on()) world_.trace().record("listener_volume", Value::object().set("volume", v));
}

void AudioSystem::play(const AudioClip& clip, double volume, const Object& source, bool loop) {
    // Recording is all this method does, so with tracing off it leaves before building the event
    // and the source's path.
    if (!world_.trace().on()) return;
    Value d = Value::object();
    d.set("clip", clip.name);
    // A source volume of 0.8 under a listener volume of 0.5 is recorded as 0.4.
    d.set("volume", volume * listener_volume_);
    d.set("source", source.path());
    // The key is present just for loops; a one-shot's event has no "loop" entry at all.
    if (loop) d.set("loop", true);
    world_.trace().record("sound", std::move(d));
}

double listener_volume(World& w) {
    return w.system<AudioSystem>().listener_volume();
}
void set_listener_volume(World& w, double v) {
    w.system<AudioSystem>().set_listener_volume(v);
}

void AudioSource::play_one_shot(const AudioClip& c, double volume_scale) {
    if (!c || !live()) return;
    // The scale multiplies the source's own volume here and the listener volume comes in later:
    // 0.8 with a scale of 0.5 is passed on as 0.4. playing_ is left alone, so one-shots don't show
    // in playing().
    world().system<AudioSystem>().play(c, volume * volume_scale, object(), false);
}

void AudioSource::play() {
    if (!clip || !live()) return;
    playing_ = true;
    world().system<AudioSystem>().play(clip, volume, object(), loop);
}

void AudioSource::stop() {
    playing_ = false;
}

void AudioSource::on_live_changed(bool live) {
    // play() tests live() again, so the automatic start relies on the source already counting as
    // live when this hook runs.
    if (live && play_on_enable)
        play();
    else if (!live)
        playing_ = false;
}

void AudioSource::describe(Schema<AudioSource>& s) {
    s.field("clip", &AudioSource::clip);
    s.field("volume", &AudioSource::volume);
    s.field("loop", &AudioSource::loop);
    s.field("play_on_enable", &AudioSource::play_on_enable);
    s.state("playing", &AudioSource::playing_);
}

void Light::describe(Schema<Light>& s) {
    s.field("intensity", &Light::intensity);
    s.field("range", &Light::range);
    s.field("color", &Light::color);
}

void Camera::describe(Schema<Camera>& s) {
    s.field("far_clip_plane", &Camera::far_clip_plane);
    s.field("near_clip_plane", &Camera::near_clip_plane);
    s.field("field_of_view", &Camera::field_of_view);
}

void Renderer::set_texture_offset(std::size_t index, const std::string& property, Vec2 offset) {
    if (index >= materials.size())
        throw MissingReference("renderer on '" + object().path() + "' has no material " +
                               std::to_string(index));
    materials[index].offsets[property] = offset;
}

Vec2 Renderer::texture_offset(std::size_t index, const std::string& property) const {
    // Reading is lenient where set_texture_offset throws: a missing slot and a property without an
    // offset both give a default Vec2.
    if (index >= materials.size()) return {};
    auto it = materials[index].offsets.find(property);
    return it == materials[index].offsets.end() ? Vec2{} : it->second;
}

void Renderer::describe(Schema<Renderer>& s) {
    // [{"material": "road", "offsets": {"_MainTex": [0, 0]}}] or just ["road"].
    s.property(
        "materials", "material[]",
        [](const Renderer& r) {
            // The long form is written even for slots loaded from a bare name: ["road"] reads back
            // as [{"material": "road", "offsets": {}}].
            Value a = Value::array();
            for (auto& m : r.materials) {
                Value v = Value::object();
                v.set("material", m.material.name);
                Value offs = Value::object();
                for (auto& [prop, off] : m.offsets)
                    offs.set(prop, Value::array({off.x, off.y}));
                v.set("offsets", std::move(offs));
                a.push_back(std::move(v));
            }
            return a;
        },
        [](Renderer& r, const Value& v) {
            if (!v.is_array()) throw FieldError("expected an array of materials");
            // Slots are gathered aside and moved in at the end, so an error in any entry leaves
            // the renderer's materials as they were.
            std::vector<MaterialSlot> out;
            for (auto& m : v.items()) {
                MaterialSlot slot;
                if (m.is_string()) {
                    slot.material.name = m.as_string();
                } else if (m.is_object() && m.find("material") && m.find("material")->is_string()) {
                    slot.material.name = m.find("material")->as_string();
                    if (const Value* offs = m.find("offsets")) {
                        if (!offs->is_object())
                            throw FieldError("\"offsets\" maps texture properties to [x, y]");
                        for (std::size_t i = 0; i < offs->keys().size(); ++i) {
                            Vec2 o;
                            // Setting a Vec2 through FieldTraits takes a resolver for object
                            // references; coordinates refer to no object, so this one answers
                            // null.
                            struct None : Resolver {
                                Object* object(const Value&) const override { return nullptr; }
                            } none;
                            FieldTraits<Vec2>::set(o, offs->items()[i], none);
                            slot.offsets[offs->keys()[i]] = o;
                        }
                    }
                } else {
                    throw FieldError("a material is a name or {\"material\": name, \"offsets\": {...}}");
                }
                out.push_back(std::move(slot));
            }
            r.materials = std::move(out);
        });
}

} // namespace engine
