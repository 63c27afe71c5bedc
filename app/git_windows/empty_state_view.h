#pragma once

// The empty state is shared by several windows now; this path stays for those that include it here.
#include "app/ui/empty_state_view.h"
