/*
 * Checks a loaded scene against registered tables of rules and tags, and turns each finding into a
 * line that points into the scene file. A Checker files the rules by tag and by component type,
 * then walks the objects: the tag and its rules first, then each component's rules, clips,
 * materials and binding. A field rule resolves its reference to an object before unmet tests the
 * expectations. Findings gather in one list that is moved out at the end, so a Checker serves a
 * single run. validate_scene loads the scene first and sorts the findings into errors and
 * warnings.
 */
#include "platform/scene/validate.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "platform/core/assets.h"
#include "platform/core/file.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {
// Clips are seconds of speech and effects; a bigger file is not one of ours.
constexpr std::size_t kMaxClipBytes = 64u << 20;
} // namespace

std::string Problem::text(const std::string& file) const {
    return (warning ? "warning: " : "") + file + ": " + place + ": " + what;
}

namespace {

// Compares addresses, not values, so two equal components still get their own index. Writing
// &*items[i] works for raw and smart pointers alike. An item that is not in the list gives
// items.size(), one past the last valid index.
template <class T>
std::size_t index_in(const std::vector<T>& items, const void* item) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (static_cast<const void*>(&*items[i]) == item) return i;
    return items.size();
}

// The local static is built on the first call, so a ContentRegistrar in any source file can add
// its table at start-up, whatever order the files are initialised in.
ContentChecks& registered() {
    static ContentChecks all;
    return all;
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

std::string who(const Component& c) {
    return "object " + quoted(c.object().path()) + ", " + c.type().name;
}

// Every object of the scene, templates too, parents before their children.
template <class F>
void walk(const Object& o, F& f) {
    f(o);
    for (const Object* ch : o.children())
        walk(*ch, f);
}
template <class F>
void for_each_object(const Scene& scene, F&& f) {
    for (const Object* r : scene.roots())
        walk(*r, f);
    // The walk starts at the children of the templates root, the objects that json_pointer places
    // under "/templates".
    if (const Object* t = scene.templates_root())
        for (const Object* ch : t->children())
            walk(*ch, f);
}

bool has_below(const Object& o, const TypeInfo& t) {
    if (o.find_component(t)) return true;
    return std::any_of(o.children().begin(), o.children().end(),
                       [&](const Object* ch) { return has_below(*ch, t); });
}

// Whether `o` is what `e` asks for; empty when it is, else what is wrong. `owner` is the object
// whose component names `o` (null for a tag rule).
std::string unmet(const Object& o, const Expect& e, const Object* owner) {
    using K = Expect::Kind;
    // For Child, `component` holds a child's name, so a failed type lookup matters only to Has and
    // HasBelow. Those two dereference `t` below and must not get there with null.
    const TypeInfo* t = e.component.empty() ? nullptr : TypeRegistry::global().find(e.component);
    if ((e.kind == K::Has || e.kind == K::HasBelow) && !t)
        return "the check names an unknown component type " + quoted(e.component);
    switch (e.kind) {
    // Nothing is left to test: entry has already reported a reference that finds no object, and a
    // tag rule starts from an object that exists.
    case K::Present:
        return {};
    case K::Has:
        return o.find_component(*t) ? std::string() : "has no " + e.component;
    case K::HasBelow:
        return has_below(o, *t) ? std::string() : "has no " + e.component + " on itself or below";
    case K::Children:
        return static_cast<int>(o.child_count()) >= e.count
                   ? std::string()
                   : "needs at least " + std::to_string(e.count) + " child object" +
                         (e.count == 1 ? "" : "s") + ", has " + std::to_string(o.child_count());
    case K::Bare:
        if (!o.components().empty())
            return "should be a bare marker but carries " + o.components().front()->type().name;
        if (o.child_count() > 0)
            return "should be a bare marker but has child " + quoted(o.children()[0]->name());
        return {};
    case K::Child: {
        const Object* ch = o.find_child(e.component);
        if (!ch) return "has no child " + quoted(e.component);
        if (static_cast<int>(ch->child_count()) >= e.count) return {};
        return "its child " + quoted(e.component) + " needs at least " + std::to_string(e.count) +
               " children, has " + std::to_string(ch->child_count());
    }
    case K::Outside:
        if (o.components().empty() && o.children().empty()) return {}; // nothing to lose with it
        // The climb starts at `o` itself, so an owner that names itself counts as inside. A null
        // owner is never met, because the loop ends when the parents run out.
        for (const Object* p = &o; p; p = p->parent())
            if (p == owner) return "lies inside " + quoted(owner->path()) + ", which goes before it";
        return {};
    }
    return {};
}

class Checker {
public:
    // The maps keep pointers into checks.rules, so the tables must outlive the Checker and stay
    // unchanged while it runs. A rule with a tag is filed by tag alone, and its type and field are
    // then not used.
    Checker(World& world, Scene& scene, const ContentChecks& checks)
        : world_(world), scene_(scene), checks_(checks) {
        for (auto& t : checks.tags)
            tags_.insert(t);
        for (auto& r : checks.rules) {
            if (!r.tag.empty())
                by_tag_[r.tag].push_back(&r);
            else
                by_type_[r.type].push_back(&r);
        }
    }

    // Unknown type names are reported first, because a misspelt one matches no component and its
    // rules would pass in silence.
    std::vector<Problem> run() {
        for (auto& [type, rules] : by_type_)
            if (!TypeRegistry::global().find(type))
                problem("/", "the checks name an unknown component type " + quoted(type));
        if (const Material& sky = scene_.render_settings().sky; sky) material(sky.name, "/sky", "the sky");
        for_each_object(scene_, [&](const Object& o) { object(o); });
        return std::move(out_);
    }

private:
    void problem(std::string place, std::string what, bool warning = false) {
        out_.push_back({warning, std::move(place), std::move(what)});
    }
    // A reference that is not there, once per place however many rules need it.
    // `key` tells apart the entries of one field, when the place is the field itself.
    void missing(const std::string& place, std::string what, const std::string& key = {}) {
        // insert tells whether the key was new, so several rules that need the same empty
        // reference give one problem, worded by the first rule to reach it. A separate key serves
        // when the place is a whole array: absent entries 3 and 4 share the place but remain two
        // findings.
        if (missing_.insert(key.empty() ? place : key).second) problem(place, std::move(what));
    }

    void object(const Object& o) {
        const std::string& tag = o.tag();
        if (!engine_tag(tag) && !tags_.count(tag)) {
            std::string hint;
            // Ignores case, so the tag "player" gets the hint "Player" if that is listed; with
            // several matches the last one is offered. The unsigned char parameters matter, since
            // tolower is undefined for negative values other than EOF.
            for (auto& t : checks_.tags)
                if (std::equal(
                        t.begin(), t.end(), tag.begin(), tag.end(),
                        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
                    hint = " (did you mean " + quoted(t) + "?)";
            problem(json_pointer(o) + "/tag",
                    "object " + quoted(o.path()) + ": no behaviour compares the tag " + quoted(tag) + hint);
        }
        if (auto it = by_tag_.find(tag); it != by_tag_.end())
            for (const Rule* r : it->second)
                for (auto& e : r->expect)
                    if (auto bad = unmet(o, e, nullptr); !bad.empty())
                        problem(json_pointer(o),
                                "object " + quoted(o.path()) + ", tagged " + quoted(tag) + ", " + bad + ": " +
                                    r->why,
                                e.warning);
        for (auto& c : o.components())
            component(*c);
    }

    void component(const Component& c) {
        const TypeInfo& info = c.type();
        // The lookup uses the component's exact type name, so a rule for a base type is not
        // applied to types derived from it.
        if (auto it = by_type_.find(info.name); it != by_type_.end())
            for (const Rule* r : it->second)
                rule(c, *r);
        // Clips and materials are recognised by the field's schema type, so a new component type
        // is covered without any change here.
        for (auto& f : info.fields) {
            std::string type = f.type();
            if (type == "clip" || type == "clip[]")
                names(f.get(c), json_pointer(c) + "/" + f.name,
                      [&](const std::string& n, const std::string& at) { clip(c, f.name, n, at); });
            else if (type == "material" || type == "material[]")
                names(f.get(c), json_pointer(c) + "/" + f.name,
                      [&](const std::string& n, const std::string& at) {
                          material(n, at, who(c) + ", field " + quoted(f.name));
                      });
        }
        if (auto* b = dynamic_cast<const Button*>(&c); b && b->enabled() && b->bindings.empty())
            problem(json_pointer(c),
                    who(c) + ": no binding, so pressing it does nothing (bind an operation, or disable it)");
    }

    // Asset names in a field's value: a name, an array of them, or {"material": name, ...}.
    template <class F>
    void names(const Value& v, const std::string& at, F&& f) {
        // Recurses until it reaches strings. For ["a", "", "b"] at ".../clips" it calls f for
        // ".../clips/0" and ".../clips/2"; the empty name is skipped. A name found under
        // "material" keeps the place of the object around it.
        if (v.is_string() && !v.as_string().empty()) {
            f(v.as_string(), at);
        } else if (v.is_array()) {
            for (std::size_t i = 0; i < v.size(); ++i)
                names(v.items()[i], at + "/" + std::to_string(i), f);
        } else if (v.is_object()) {
            if (const Value* m = v.find("material")) names(*m, at, f);
        }
    }

    void clip(const Component& c, const std::string& field, const std::string& name, const std::string& at) {
        // Each clip name is examined once and the verdict is kept; later uses repeat it at their
        // own place. try_emplace starts the verdict as an empty string, which means nothing is
        // wrong unless a branch below fills it.
        auto [it, fresh] = clips_.try_emplace(name);
        if (fresh) {
            auto file = world_.options().assets_dir / "audio" / (name + ".ogg");
            std::error_code ec;
            // With an error_code the test does not throw, so a path that cannot be examined counts
            // as having no file.
            if (!std::filesystem::is_regular_file(file, ec)) {
                it->second = " has no file audio/" + name + ".ogg";
            } else {
                try {
                    if (std::string why = ogg_vorbis_problem(read_file(file, kMaxClipBytes)); !why.empty())
                        it->second = ": audio/" + name + ".ogg does not play: " + why;
                } catch (const FileError& e) {
                    // A file that cannot be read becomes a finding about this clip, so the rest of
                    // the scene is still checked.
                    it->second = std::string(": ") + e.what();
                }
            }
        }
        if (!it->second.empty())
            problem(at, who(c) + ", field " + quoted(field) + ": clip " + quoted(name) + it->second);
    }

    void material(const std::string& name, const std::string& at, const std::string& whose) {
        // Either table is enough. Names are not remembered here, so a missing material used in ten
        // fields gives ten warnings, each at its own place.
        if (scene_.render_settings().materials.count(name) || world_.materials().count(name)) return;
        problem(at,
                whose + ": material " + quoted(name) + " is in neither materials.json nor the scene's own",
                true);
    }

    void rule(const Component& c, const Rule& r) {
        const FieldInfo* f = c.type().field(r.field);
        if (!f)
            return problem(json_pointer(c), who(c) + ": the checks name an unknown field " + quoted(r.field));
        std::string at = json_pointer(c) + "/" + r.field;
        std::string whose = who(c) + ", field " + quoted(r.field);
        Value v = f->get(c);
        if (!v.is_array()) return entry(v, &c.object(), at, whose, r);
        if (r.index < 0) {
            // An empty array has no entries for the loop to test, so it needs its own report. That
            // is made only when the rule's first expectation is Present; a rule that starts with
            // another kind accepts an empty list.
            if (v.size() == 0 && !r.expect.empty() && r.expect.front().kind == Expect::Kind::Present)
                missing(at, whose + " is empty: " + r.why);
            for (std::size_t i = 0; i < v.size(); ++i)
                entry(v.items()[i], &c.object(), at + "/" + std::to_string(i),
                      whose + ", entry " + std::to_string(i), r);
            return;
        }
        auto i = static_cast<std::size_t>(r.index);
        // With index 3 on an array of two, the message reads "has no entry 3 (it has 2)". The
        // place is the field, since the file holds no such entry to point at.
        if (i >= v.size())
            return missing(at,
                           whose + " has no entry " + std::to_string(i) + " (it has " +
                               std::to_string(v.size()) + "): " + r.why,
                           at + "/" + std::to_string(i));
        entry(v.items()[i], &c.object(), at + "/" + std::to_string(i), whose + ", entry " + std::to_string(i),
              r);
    }

    void entry(const Value& ref, const Object* owner, const std::string& at, const std::string& whose,
               const Rule& r) {
        // Only the part before '#' names the object, so "Door/Handle#Part" looks up "Door/Handle".
        // A value that is not a string, an empty path and a path that finds nothing all end in the
        // same "is not set" problem.
        std::string path = ref.is_string() ? ref.as_string() : std::string();
        if (auto hash = path.find('#'); hash != std::string::npos) path.resize(hash);
        const Object* o = path.empty() ? nullptr : scene_.find(path);
        if (!o) return missing(at, whose + " is not set: " + r.why);
        for (auto& e : r.expect)
            if (auto bad = unmet(*o, e, owner); !bad.empty())
                problem(at, whose + ", " + quoted(o->path()) + ", " + bad + ": " + r.why, e.warning);
    }

    World& world_;
    Scene& scene_;
    const ContentChecks& checks_;
    std::set<std::string, std::less<>> tags_;
    std::map<std::string, std::vector<const Rule*>, std::less<>> by_tag_, by_type_;
    std::map<std::string, std::string, std::less<>> clips_; // what is wrong with each, "" for nothing
    std::set<std::string> missing_;
    std::vector<Problem> out_;
};

} // namespace

// Recurses up to a root and appends on the way back: the second child of the third root gives
// "/objects/2/children/1". The indexes come from the live tree, so they match the file only while
// no object has been added, removed or moved since loading.
std::string json_pointer(const Object& o) {
    const Object* parent = o.parent();
    const Scene& scene = o.scene();
    if (!parent) return "/objects/" + std::to_string(index_in(scene.roots(), &o));
    std::size_t i = index_in(parent->children(), &o);
    if (parent == scene.templates_root()) return "/templates/" + std::to_string(i);
    return json_pointer(*parent) + "/children/" + std::to_string(i);
}

std::string json_pointer(const Component& c) {
    return json_pointer(c.object()) + "/components/" + std::to_string(index_in(c.object().components(), &c));
}

const ContentChecks& content_checks() {
    return registered();
}

// Runs make() at once and appends copies to the shared table. Nothing is merged here; repeated
// tags collapse later in the Checker's set, while repeated rules each run.
ContentRegistrar::ContentRegistrar(ContentChecks (*make)()) {
    ContentChecks more = make();
    auto& all = registered();
    all.rules.insert(all.rules.end(), more.rules.begin(), more.rules.end());
    all.tags.insert(all.tags.end(), more.tags.begin(), more.tags.end());
}

bool engine_tag(const std::string& tag) {
    return tag.empty() || tag == "Untagged";
}

std::vector<Problem> check_content(World& world, Scene& scene, const ContentChecks& checks) {
    return Checker(world, scene, checks).run();
}

SceneReport validate_scene(World& world, int build_index) {
    SceneReport report;
    // A negative build_index turns into a very large number in the cast, so at() refuses it like
    // an index past the end.
    const auto& entry = world.build_list().scenes.at(static_cast<std::size_t>(build_index));
    std::string file = entry.file.string();
    auto scene = SceneLoader(world).load(entry.file, entry.name, build_index, report.errors);
    if (!scene) return report;
    for (auto& p : check_content(world, *scene))
        (p.warning ? report.warnings : report.errors).push_back(p.text(file));
    return report;
}

} // namespace engine
