#pragma once
// Small pieces the import runs share; not for other callers.
#include <optional>

#include "platform/Database.h"
#include "platform/Dataset.h"

namespace quarnel::importsupport {

// A text of ImportTexts.h as a QString.
inline QString text(const char* s) { return QString::fromUtf8(s); }

// Commits every so many rows, and what was written when it ends, also by an exception: rows
// stored before an import ends early stay. A long import neither syncs the disk per row nor
// grows the write-ahead log without bound; its commits are synced once, at its end, as a batch
// run's are.
class BatchCommit {
 public:
  explicit BatchCommit(Database& db, int rows = 2000) : db_(db), rows_(rows), relaxed_(db) {
    tr_.emplace(db_);
  }
  ~BatchCommit() {
    try {
      finish();
    } catch (...) {
      tr_.reset();  // rolled back; the data module's views reload
    }
  }
  BatchCommit(const BatchCommit&) = delete;
  BatchCommit& operator=(const BatchCommit&) = delete;

  void rowDone() {
    if (++done_ < rows_) return;
    finish();
    tr_.emplace(db_);
  }
  void finish() {
    if (tr_) tr_->commit();
    tr_.reset();
    done_ = 0;
  }

 private:
  Database& db_;
  int rows_;
  int done_ = 0;
  const BatchCommits relaxed_;  // outlives the last transaction
  std::optional<Transaction> tr_;
};

// Sets a flag for a scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace quarnel::importsupport
