#pragma once
// Builds a scene from its data file. A bad file never gives a half-built scene: load() returns
// null and every problem found, each naming the file and the place.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;
class Scene;

class SceneLoader {
public:
    explicit SceneLoader(World& world) : world_(world) {}
    std::unique_ptr<Scene> load(const std::filesystem::path& file, const std::string& name, int build_index,
                                std::vector<std::string>& errors);
    // The same from text; `label` stands for the file in messages.
    std::unique_ptr<Scene> load_text(std::string_view text, const std::string& label, const std::string& name,
                                     int build_index, std::vector<std::string>& errors);

private:
    World& world_;
};

} // namespace engine
