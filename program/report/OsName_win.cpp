#include "OsName.h"
#include "OsVersion.h"
#include "VersionQueries_win.h"

namespace {

// The process-wide version record; every OsName call refreshes it completely.
OsVersion CurrentOsVersion;

}  // namespace

std::string OsName() {
  WindowsOsQueries queries;
  return NameOf(DetectOsKind(queries, CurrentOsVersion));
}
