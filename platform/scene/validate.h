#pragma once
// Checks of a scene that loads but would not play: an entry that a script needs left empty, an
// object of the wrong kind where a field points, a tag that nothing compares, a button with
// nothing bound, a clip with no file, a material that nobody defined. The engine runs the checks;
// the game says what it needs through tables of rules (ContentChecks), registered like its types.
#include <string>
#include <vector>

namespace engine {

class World;
class Scene;
class Object;
class Component;

// One thing found, with its place in the scene file.
struct Problem {
    bool warning = false; // the scene still plays, with something missing (a loud colour)
    std::string place;    // a JSON pointer into the file
    std::string what;
    // "file: place: what", with "warning: " in front of a warning.
    std::string text(const std::string& file) const;
};

// Where an object or a component came from in its scene file ("/objects/2/children/0",
// ".../components/1"), read off its place in the tree.
std::string json_pointer(const Object& o);
std::string json_pointer(const Component& c);

// What an object named by a rule must be.
struct Expect {
    enum class Kind {
        Present,  // the reference is set (and the array long enough)
        Has,      // carries `component` itself
        HasBelow, // carries `component` itself or on some descendant
        Children, // has at least `count` children
        Bare,     // no components, no children: a marker that only gives a place
        Outside,  // not below the rule's own object (which goes first), unless it is a bare placeholder
        Child,    // has a child named `name` with at least `count` children of its own
    };
    Kind kind = Kind::Present;
    std::string component; // a component type, or the child's name
    int count = 0;
    bool warning = false; // the level still plays, it only looks wrong

    static Expect present() { return {}; }
    static Expect has(std::string c) { return {Kind::Has, std::move(c), 0}; }
    static Expect has_below(std::string c) { return {Kind::HasBelow, std::move(c), 0}; }
    static Expect children(int n) { return {Kind::Children, {}, n}; }
    static Expect bare() { return {Kind::Bare, {}, 0}; }
    static Expect outside() { return {Kind::Outside, {}, 0}; }
    static Expect child(std::string name, int n) { return {Kind::Child, std::move(name), n}; }
    Expect warn() const {
        Expect e = *this;
        e.warning = true;
        return e;
    }
};

// The objects a rule speaks of: a field of every component of `type` (one entry of an array
// field, or every entry with index -1), or every object carrying `tag`.
struct Rule {
    std::string type;
    std::string field;
    int index = -1;
    std::string tag;
    std::vector<Expect> expect;
    std::string why; // who needs it, for the message ("Pick_L3 at level 3")
};

// What a game adds: its rules and the tags its behaviours compare.
struct ContentChecks {
    std::vector<Rule> rules;
    std::vector<std::string> tags;
};

// The checks every registered table adds up to. Tables register at start-up through a
// ContentRegistrar in the file that holds them.
const ContentChecks& content_checks();
struct ContentRegistrar {
    explicit ContentRegistrar(ContentChecks (*make)());
};

// Tags any scene may carry whatever the game compares.
bool engine_tag(const std::string& tag);

// Everything the checks find in a loaded scene, in scene order.
std::vector<Problem> check_content(World& world, Scene& scene,
                                   const ContentChecks& checks = content_checks());

// A scene of the build list loaded and checked: the loader's errors (then nothing else) or the
// checks' problems, each as one line naming the file and the place.
struct SceneReport {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};
SceneReport validate_scene(World& world, int build_index);

} // namespace engine
