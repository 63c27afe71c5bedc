#pragma once

// Helpers for the tests of this directory only; running as an unprivileged user is shared.

#include "core/base/test_support.h"
