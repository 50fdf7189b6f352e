/*
 * Registers Fragile with the engine, in this one source file.
 */
#include "tests/automation/driver_support.h"

namespace test {
ENGINE_REGISTER(Fragile);
}
