/*
 * Implements a SQLite VFS that wraps the default one and delays writes to the write-ahead log.
 * Open places the default VFS's file behind a BufferedFile and gives the log a memory buffer;
 * Write appends to it while offsets run on, and Flush hands the bytes to the real file. Calls that
 * depend on the file's content or size flush first, then forward. Other files pass straight
 * through, as they have no buffer. LogWriteBufferVfs must run before a connection names this VFS,
 * as it registers it.
 */
#include "SqliteLogWriteBuffer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "SqliteProcessSettings.h"

namespace stats {
namespace {

constexpr const char* VfsName = "stats-log-write-buffer";
// The default VFS writes at most 128 KiB - 1 in one call (it masks larger sizes), so the
// gathered bytes go in pieces of 64 KiB; 8 MiB gathered are written at once.
constexpr std::size_t PieceBytes = 64 << 10;
constexpr std::size_t FlushBytes = 8 << 20;

// A file of the default VFS, followed in memory by that VFS's own file structure (`real`).
struct BufferedFile {
  // Must stay first: SQLite hands out pointers to this member, and Of casts them back to the whole
  // structure.
  sqlite3_file base;
  sqlite3_file* real;
  bool isLog;
  std::string* gathered;  // the log's writes not yet made, from `gatheredAt`; null for others
  // The file offset of the first gathered byte; it has meaning only while `gathered` is not empty.
  sqlite3_int64 gatheredAt;
};

sqlite3_vfs* Default() {
  // The lookup initialises SQLite, so the process settings must be applied before the first call.
  static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
  return vfs;
}

BufferedFile* Of(sqlite3_file* file) { return reinterpret_cast<BufferedFile*>(file); }

int Flush(BufferedFile* file) {
  if (file->gathered == nullptr || file->gathered->empty()) return SQLITE_OK;
  const std::string& gathered = *file->gathered;
  int code = SQLITE_OK;
  // With 150 KiB gathered at offset 4096, the pieces are 64, 64 and 22 KiB, at offsets 4096, 69632
  // and 135168. The first error ends the loop.
  for (std::size_t done = 0; done < gathered.size() && code == SQLITE_OK; done += PieceBytes) {
    const std::size_t piece = std::min(PieceBytes, gathered.size() - done);
    code = file->real->pMethods->xWrite(file->real, gathered.data() + done, static_cast<int>(piece),
                                        file->gatheredAt + static_cast<sqlite3_int64>(done));
  }
  // Emptied after a failure too: the error goes to the call that flushed, and later calls do not
  // try these bytes again.
  file->gathered->clear();
  return code;
}

// Each method but xWrite makes the gathered writes first, so that the file is as SQLite left it
// whenever SQLite or another process looks at it.
int Close(sqlite3_file* f) {
  BufferedFile* file = Of(f);
  const int flushed = Flush(file);
  // The real file is closed even when the flush failed, so its handle is not leaked; the flush's
  // error is the one returned.
  const int closed =
      file->real->pMethods != nullptr ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
  delete file->gathered;
  file->gathered = nullptr;
  return flushed != SQLITE_OK ? flushed : closed;
}

int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
  BufferedFile* file = Of(f);
  if (const int code = Flush(file); code != SQLITE_OK) return code;
  // The default VFS casts the file to its own structure, so forwarded calls pass `real`, never
  // `f`.
  return file->real->pMethods->xRead(file->real, out, amount, offset);
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  BufferedFile* file = Of(f);
  if (!file->isLog) return file->real->pMethods->xWrite(file->real, data, amount, offset);
  std::string& gathered = *file->gathered;
  // In a new log, a 24-byte frame header at 32 is followed by its page at 56, so the two join. A
  // write elsewhere, as when the log restarts at 0, first flushes what was gathered, which keeps
  // the writes in SQLite's order.
  if (!gathered.empty() &&
      offset != file->gatheredAt + static_cast<sqlite3_int64>(gathered.size())) {
    if (const int code = Flush(file); code != SQLITE_OK) return code;
  }
  if (gathered.empty()) file->gatheredAt = offset;
  try {
    gathered.append(static_cast<const char*>(data), static_cast<std::size_t>(amount));
  } catch (const std::bad_alloc&) {
    // An exception must not pass through SQLite's C code. A failed append leaves the earlier bytes
    // as they were.
    return SQLITE_NOMEM;
  }
  // An error here may come from any of the gathered writes, not just this one.
  return gathered.size() >= FlushBytes ? Flush(file) : SQLITE_OK;
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  BufferedFile* file = Of(f);
  // Flushing after the cut could make the file longer again.
  if (const int code = Flush(file); code != SQLITE_OK) return code;
  return file->real->pMethods->xTruncate(file->real, size);
}

int Sync(sqlite3_file* f, int flags) {
  BufferedFile* file = Of(f);
  if (const int code = Flush(file); code != SQLITE_OK) return code;
  return file->real->pMethods->xSync(file->real, flags);
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  BufferedFile* file = Of(f);
  // Otherwise the size would leave out the bytes still in memory.
  if (const int code = Flush(file); code != SQLITE_OK) return code;
  return file->real->pMethods->xFileSize(file->real, size);
}

// Locks, like the shared memory calls below, do not depend on the gathered bytes, so they forward
// without a flush.
int Lock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xLock(Of(f)->real, level); }

int Unlock(sqlite3_file* f, int level) {
  return Of(f)->real->pMethods->xUnlock(Of(f)->real, level);
}

int CheckReservedLock(sqlite3_file* f, int* out) {
  return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out);
}

int FileControl(sqlite3_file* f, int op, void* arg) {
  BufferedFile* file = Of(f);
  if (const int code = Flush(file); code != SQLITE_OK) return code;
  return file->real->pMethods->xFileControl(file->real, op, arg);
}

int SectorSize(sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); }

int DeviceCharacteristics(sqlite3_file* f) {
  return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real);
}

int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Of(f)->real->pMethods->xShmMap(Of(f)->real, region, size, extend, out);
}

int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->real->pMethods->xShmLock(Of(f)->real, offset, n, flags);
}

void ShmBarrier(sqlite3_file* f) { Of(f)->real->pMethods->xShmBarrier(Of(f)->real); }

int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, deleteFlag);
}

int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  BufferedFile* file = Of(f);
  // A mapped page shows the file itself, so gathered bytes must be in it first.
  if (const int code = Flush(file); code != SQLITE_OK) return code;
  return file->real->pMethods->xFetch(file->real, offset, amount, out);
}

int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Of(f)->real->pMethods->xUnfetch(Of(f)->real, offset, page);
}

// SQLite finds these by position, so the order is fixed. Version 3 promises the shared memory
// methods, which WAL needs, and Fetch and Unfetch; Open therefore refuses a real file of a lower
// version.
const sqlite3_io_methods Methods = {3,
                                    Close,
                                    Read,
                                    Write,
                                    Truncate,
                                    Sync,
                                    FileSize,
                                    Lock,
                                    Unlock,
                                    CheckReservedLock,
                                    FileControl,
                                    SectorSize,
                                    DeviceCharacteristics,
                                    ShmMap,
                                    ShmLock,
                                    ShmBarrier,
                                    ShmUnmap,
                                    Fetch,
                                    Unfetch};

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  BufferedFile* file = Of(f);
  // SQLite calls xClose after xOpen only when this is set, even if the open failed. Until it is
  // set, Open itself must close the real file on its error paths.
  file->base.pMethods = nullptr;
  // The space behind the structure is there because szOsFile asks for both sizes together.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->isLog = (flags & SQLITE_OPEN_WAL) != 0;
  file->gathered = nullptr;
  file->gatheredAt = 0;
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  const int code = real->xOpen(real, name, file->real, flags, outFlags);
  if (code != SQLITE_OK) return code;
  if (file->real->pMethods == nullptr || file->real->pMethods->iVersion < 3) {
    // Not a file this VFS knows how to stand in for: the default VFS's own, as it is.
    file->base.pMethods = nullptr;
    if (file->real->pMethods != nullptr) file->real->pMethods->xClose(file->real);
    return SQLITE_CANTOPEN;
  }
  if (file->isLog) {
    file->gathered = new (std::nothrow) std::string;
    if (file->gathered == nullptr) {
      file->real->pMethods->xClose(file->real);
      return SQLITE_NOMEM;
    }
  }
  // Set last, when the real file and the buffer are ready: from here SQLite calls these methods
  // and Close frees both.
  file->base.pMethods = &Methods;
  return SQLITE_OK;
}

// The rest of the VFS is the default one's.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  // The default VFS's functions expect their own structure, so they get the one stored in
  // pAppData, not `vfs`.
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDelete(real, name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xAccess(real, name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xFullPathname(real, name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDlOpen(real, name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  real->xDlError(real, size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDlSym(real, handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  real->xDlClose(real, handle);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xRandomness(real, size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xSleep(real, microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xCurrentTime(real, out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xGetLastError != nullptr ? real->xGetLastError(real, size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xCurrentTimeInt64(real, out);
}

}  // namespace

const char* LogWriteBufferVfs() {
  static std::once_flag once;
  // Static because SQLite keeps the pointer in its list of VFSes after registration.
  static sqlite3_vfs vfs;
  // A thread that arrives during the first call waits here, so no caller gets the name before the
  // registration has been made.
  std::call_once(once, [] {
    ApplySqliteProcessSettings();
    sqlite3_vfs* real = Default();
    // Version 2 ends with xCurrentTimeInt64; the fields of version 3 stay null.
    vfs.iVersion = 2;
    // SQLite allocates this much per open file. If BufferedFile takes 40 bytes and the default VFS
    // asks for 120, it allocates 160 and `real` starts at byte 40.
    vfs.szOsFile = static_cast<int>(sizeof(BufferedFile)) + real->szOsFile;
    // FullPathname forwards to the default VFS, so the path buffer must be as large as that one
    // expects.
    vfs.mxPathname = real->mxPathname;
    vfs.zName = VfsName;
    vfs.pAppData = real;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // Registered as it is made, never the default: only the connection that names it gathers.
    sqlite3_vfs_register(&vfs, 0);
  });
  return VfsName;
}

}  // namespace stats
