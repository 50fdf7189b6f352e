#pragma once
// Builds a scene from its data file. A bad file never gives a half-built scene: load() returns
// null and every problem found, each naming the file and the place.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/schema.h"

namespace engine {

class World;
class Component;

// A reference in scene data: a path from the scene's roots, or one relative to the object that
// holds the field ("./Child", "../Sibling", ".."); "path#Type" names a component on it.
class PathResolver : public Resolver {
public:
    PathResolver(const Scene& scene, const Object& owner) : scene_(scene), owner_(owner) {}
    Object* object(const Value& v) const override;

private:
    const Scene& scene_;
    const Object& owner_;
};

// The field `key` of a component as scene data sets it ("enabled" included). Throws FieldError
// when the type has no such field or the scene may not set it; the message follows the
// component's name ("Type has no field ...").
const FieldInfo* scene_field(const Component& c, const std::string& key);
// Sets that field as a scene file does; throws FieldError saying what is wrong, as above.
void set_scene_field(Component& c, const std::string& key, const Value& v, const Resolver& r);

// The largest scene file read (the gameplay scene of ten levels is well under a megabyte).
inline constexpr std::size_t kMaxSceneBytes = 64u << 20;

// The scenes a run has loaded, so that loading one again (a level restarted, the next level in
// the same gameplay scene) copies a build of its file that is kept aside and never runs, rather
// than reading and building the file again. A file whose size or modification time changed is
// read again; a file with problems is never kept.
class BuiltScenes {
public:
    // The kept build of `file` for `world`, or null.
    const Scene* find(const std::filesystem::path& file, const World& world) const;
    void keep(const std::filesystem::path& file, std::unique_ptr<const Scene> scene);

private:
    struct Entry {
        std::uintmax_t size;
        std::filesystem::file_time_type modified;
        std::unique_ptr<const Scene> scene;
    };
    static bool stamp(const std::filesystem::path& file, std::uintmax_t& size,
                      std::filesystem::file_time_type& modified);
    std::vector<std::pair<std::filesystem::path, Entry>> entries_;
};

class SceneLoader {
public:
    // `built`, when given, holds the scenes already built and takes the ones built now.
    explicit SceneLoader(World& world, BuiltScenes* built = nullptr) : world_(world), built_(built) {}
    std::unique_ptr<Scene> load(const std::filesystem::path& file, const std::string& name, int build_index,
                                std::vector<std::string>& errors);
    // The same from text; `label` stands for the file in messages.
    std::unique_ptr<Scene> load_text(std::string_view text, const std::string& label, const std::string& name,
                                     int build_index, std::vector<std::string>& errors);

private:
    std::unique_ptr<const Value> parse(std::string_view text, const std::string& label,
                                       std::vector<std::string>& errors);
    std::unique_ptr<Scene> build(const Value& doc, const std::string& label, const std::string& name,
                                 int build_index, std::vector<std::string>& errors);
    World& world_;
    BuiltScenes* built_;
};

} // namespace engine
