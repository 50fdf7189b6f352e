#include "app/commands.h"
namespace app {
void add_map_command(CLI::App&, GlobalOptions&) {}
}
