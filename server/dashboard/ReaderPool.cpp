/*
 * Lends database readers through leases that return them on destruction; a lease points back to
 * its pool, so the pool must outlive it.
 */
#include "ReaderPool.h"

namespace stats {

ReaderPool::ReaderPool(std::string database) : database_(std::move(database)) {}

ReaderPool::Lease::Lease(ReaderPool& pool, std::unique_ptr<ReportReader> reader)
    : pool_(&pool), reader_(std::move(reader)) {}

ReaderPool::Lease::~Lease() {
  // Empty after Discard or a move: nothing to return.
  if (!reader_) return;
  std::lock_guard lock(pool_->mutex_);
  pool_->idle_.push_back(std::move(reader_));
}

ReaderPool::Lease ReaderPool::Borrow() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<ReportReader> reader = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(reader));
    }
  }
  // Opened outside the lock, so other threads need not wait.
  return Lease(*this, OpenReportReader(database_));
}

}  // namespace stats
