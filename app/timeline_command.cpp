#include "app/commands.h"
namespace app {
void add_timeline_command(CLI::App&, GlobalOptions&) {}
}
