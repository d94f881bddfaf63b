#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "SqliteDatabase.h"

namespace stats {

// Copies SQLite's log back into the database file on a thread and connection of its own, so that
// no commit of the writer pays for it. Left to SQLite, the commit that brings the log to 1,000
// pages copies them all (4 MB written and synced into the file) before it returns, and every
// report of that batch and of the batches behind it waits for it.
//
// The writer's connection hands its commits over with Watch (which turns its automatic
// checkpoint off). After a commit that leaves the log at `pages` or more, this thread runs a
// PASSIVE checkpoint, which takes no lock that the writer or a reader waits for: it copies the
// frames no reader still needs, while the writer goes on committing behind it. The log starts
// over only at a write transaction that finds every frame copied, which under steady load a
// checkpoint on another thread never leaves (a commit always comes in between), and a log that
// only grows slows every commit; so once this thread has copied a pass, the writer's next commit
// copies the few frames committed since on its own connection (SQLite's own checkpoint, as
// automatic ones run, but a few dozen pages instead of a thousand), and its next transaction
// starts the log over. A log that reaches a fifth more than the mark (the other thread lags
// behind a slow disk, or a reader held the log) has the writer wait for the pass under way and
// copy the rest itself, so that the log stays as bounded as SQLite's own checkpoints keep it. A
// checkpoint moves committed pages only, so what it does or fails to do
// never changes what is durable; the writer's quiet-moment truncation
// (SqliteReportStore::Tidy) stays as it was.
//
// The connection is opened for each checkpoint and closed after it, so that the server holds no
// file of its own here while the writer has given its connection up (an unmounted or read-only
// file system is released). Failures are left to the next checkpoint: the writer's batches
// report what is wrong with the file.
class SqliteCheckpointer {
 public:
  SqliteCheckpointer(std::string path, SqliteOpenOptions options, int pages = 1000);
  // Joins the thread; a checkpoint under way is finished first.
  ~SqliteCheckpointer();
  SqliteCheckpointer(const SqliteCheckpointer&) = delete;
  SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  // Turns `writer`'s automatic checkpoint off and has its commits counted here instead. Again
  // for every new connection of the writer.
  void Watch(sqlite3* writer);
  // How many checkpoints ran (for tests).
  std::uint64_t Checkpoints() const;

 private:
  static int OnCommit(void* self, sqlite3* db, const char* schema, int pages);
  void Run();
  void Checkpoint();

  const std::string path_;
  SqliteOpenOptions options_;
  const int pages_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable passDone_;
  // Idle until a commit passes the mark; Copying while this thread checkpoints; Finishing until
  // the writer's next commit has copied the rest.
  enum class State { Idle, Copying, Finishing };
  State state_ = State::Idle;
  bool stopping_ = false;
  std::uint64_t checkpoints_ = 0;
  std::thread thread_;
};

}  // namespace stats
