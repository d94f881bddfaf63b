#include "SqliteCheckpointer.h"

#include <pthread.h>

#include <exception>
#include <utility>

namespace stats {

SqliteCheckpointer::SqliteCheckpointer(std::string path, SqliteOpenOptions options, int pages)
    : path_(std::move(path)), options_(options), pages_(pages) {
  // Never a new file: the writer made it, and one that is gone must stay gone (see
  // SqliteReportStore's constructor).
  options_.create = false;
  options_.readOnly = false;
  thread_ = std::thread([this] { Run(); });
}

SqliteCheckpointer::~SqliteCheckpointer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  passDone_.notify_all();
  thread_.join();
}

void SqliteCheckpointer::Watch(sqlite3* writer) {
  // The log hook replaces the automatic checkpoint (sqlite3_wal_autocheckpoint is one such hook).
  sqlite3_wal_hook(writer, &SqliteCheckpointer::OnCommit, this);
}

std::uint64_t SqliteCheckpointer::Checkpoints() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return checkpoints_;
}

int SqliteCheckpointer::OnCommit(void* self, sqlite3* db, const char* schema, int pages) {
  auto* checkpointer = static_cast<SqliteCheckpointer*>(self);
  std::unique_lock<std::mutex> lock(checkpointer->mutex_);
  // On the writer's connection, inside its commit (after its locks are released), as SQLite's
  // automatic checkpoint runs. Busy or incomplete (a reader still in the log) it leaves the log
  // for the next pass.
  const auto checkpointHere = [&] {
    checkpointer->state_ = State::Idle;
    lock.unlock();
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  };
  if (pages >= checkpointer->pages_ + checkpointer->pages_ / 5) {
    // The other thread does not keep up (or a reader held the log, which has just let go): the
    // writer waits for its pass and copies the rest itself, so that the log stays bounded
    // whatever the disk's pace, as it did with SQLite's own checkpoints.
    checkpointer->passDone_.wait(
        lock, [&] { return checkpointer->state_ != State::Copying || checkpointer->stopping_; });
    return checkpointHere();
  }
  switch (checkpointer->state_) {
    case State::Idle:
      if (pages < checkpointer->pages_) return SQLITE_OK;
      checkpointer->state_ = State::Copying;
      lock.unlock();
      checkpointer->wake_.notify_one();
      return SQLITE_OK;
    case State::Copying:
      return SQLITE_OK;
    case State::Finishing:
      return checkpointHere();
  }
  return SQLITE_OK;
}

void SqliteCheckpointer::Run() {
  pthread_setname_np(pthread_self(), "stats-checkpt");
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return state_ == State::Copying || stopping_; });
    if (stopping_) return;
    lock.unlock();
    Checkpoint();
    lock.lock();
    ++checkpoints_;
    state_ = State::Finishing;
    passDone_.notify_all();
  }
}

void SqliteCheckpointer::Checkpoint() {
  try {
    SqliteDatabase db(path_, options_);
    // PASSIVE never calls the busy handler: what a reader still needs stays in the log for the
    // next one. Its result needs no handling either (see the class comment).
    sqlite3_wal_checkpoint_v2(db.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  } catch (const std::exception&) {
    // The file cannot be opened now (an outage the writer is reporting), or memory ran out: the
    // writer's next commit past the mark asks again, and its own checkpoint a fifth past it.
  }
}

}  // namespace stats
