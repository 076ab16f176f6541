// The unit tests' process runs in config and runtime folders of its own (see the header).
#include "tests/support/PrivateConfigHome.h"

namespace {
const PrivateConfigHome kPrivateHome;
}  // namespace
