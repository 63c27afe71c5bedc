#pragma once

namespace brindleaf {

// The desktop's alert sound for a refused command. Here so sessions, which sound it by default,
// need no widget header of their own.
void systemBeep();

}  // namespace brindleaf
