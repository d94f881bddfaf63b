#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ReportReader.h"

namespace stats {

// Readers shared by the worker threads: each request borrows one (opening a new one when none is
// free) and gives it back when done, so that no two threads use one reader at once and the pool
// holds at most as many as ever ran at the same time. A reader whose request failed is dropped,
// not given back, so that a broken connection is not handed out again. Thread-safe.
class ReaderPool {
 public:
  explicit ReaderPool(std::string database);

  class Lease {
   public:
    Lease(ReaderPool& pool, std::unique_ptr<ReportReader> reader);
    ~Lease();
    Lease(Lease&&) noexcept = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;

    ReportReader& operator*() const { return *reader_; }
    ReportReader* operator->() const { return reader_.get(); }
    // The work with this reader failed: close it instead of giving it back.
    void Discard() { reader_.reset(); }

   private:
    ReaderPool* pool_;
    std::unique_ptr<ReportReader> reader_;
  };

  // Throws what OpenReportReader throws.
  Lease Borrow();

 private:
  std::string database_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ReportReader>> idle_;
};

}  // namespace stats
