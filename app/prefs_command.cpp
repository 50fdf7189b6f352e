#include "app/commands.h"

namespace app {

void add_prefs_command(CLI::App&, GlobalOptions&) {}

} // namespace app
