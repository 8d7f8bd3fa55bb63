#pragma once

#include <string>

namespace velmaret {

// Names of temporary files that a signal must not leave behind. When SIGINT, SIGTERM or SIGHUP
// arrives after InstallTempCleanup, the handler removes every registered name and then ends the
// process by the signal as it would have ended without the handler.

// Installs the handlers (once; later calls do nothing).
void InstallTempCleanup();

// Registers a name; returns its slot, or -1 when all slots are taken (the name is then not
// removed by a signal). Thread-safe.
int RegisterTempName(const std::string& path);
// Forgets the slot's name (the file was renamed or removed). -1 does nothing.
void UnregisterTempName(int slot);

}  // namespace velmaret
