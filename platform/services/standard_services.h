#pragma once
// The services a world runs with in play, in the tools and in tests: the SQLite preference store
// in the data folder (a temporary one, removed with the world, when none is set), the ad service
// unless ads are off, analytics appended in the data folder, the machine's device, and scenes
// read by the scene loader. Each reads its settings from the world's options.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/world.h"

namespace engine {

WorldServices standard_services();

// The files of a data folder that are the game's own: the saved progress (and SQLite's files
// beside it, and damaged stores set aside) and the analytics log.
inline constexpr const char* kPrefsFile = "prefs.db";
inline constexpr const char* kAnalyticsFile = "analytics.jsonl";

// Why `out` must not be written by a tool (a trace, a recording, a picture): it is one of the
// data folder's own files, by its name or as a link to one. Nothing when it may be written.
std::optional<std::string> refused_output(const std::filesystem::path& out,
                                          const std::filesystem::path& data_dir);

} // namespace engine
