#pragma once

namespace stats {

// SQLite's process-wide settings, applied once before the first connection of the process opens
// (sqlite3_config refuses them after the library is initialised; a process that initialised it
// by other means keeps SQLite's defaults, which only cost speed). Any thread; every later call
// returns at once.
//
// The one setting: no memory statistics. SQLite's default counts every allocation it makes under
// one mutex of the whole process (sqlite3_status), which the server never reads; the writer
// makes thousands a batch, each of them then also a lock and an unlock.
void ApplySqliteProcessSettings();

}  // namespace stats
