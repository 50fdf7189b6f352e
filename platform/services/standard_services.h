#pragma once
// The services a world runs with in play, in the tools and in tests: the SQLite preference store
// in the data folder (a temporary one, removed with the world, when none is set), the ad service
// unless ads are off, analytics appended in the data folder, the machine's device, and scenes
// read by the scene loader. Each reads its settings from the world's options.
#include "platform/core/world.h"

namespace engine {

WorldServices standard_services();

} // namespace engine
