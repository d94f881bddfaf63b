#include "SqliteProcessSettings.h"

#include <sqlite3.h>

#include <mutex>

namespace stats {

void ApplySqliteProcessSettings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // SQLITE_MISUSE means the library was initialised already: its defaults stay, which is
    // correct, only slower.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_initialize();
  });
}

}  // namespace stats
