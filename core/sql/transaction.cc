/*
 * Wraps a connection's transaction in a scope, with is_open_ deciding whether the destructor still
 * has to roll back.
 */
#include "core/sql/transaction.h"

#include "base/logging.h"
#include "core/sql/connection.h"

namespace sql {

Transaction::Transaction(Connection* connection) : connection_(connection), is_open_(false) {}

Transaction::~Transaction() {
  if (is_open_) connection_->RollbackTransaction();
}

bool Transaction::Begin() {
  CHECK(!is_open_) << "Beginning a transaction twice";
  if (is_open_) return false;
  is_open_ = connection_->BeginTransaction();
  return is_open_;
}

void Transaction::Rollback() {
  CHECK(is_open_) << "Attempting to roll back a transaction that is not open";
  if (!is_open_) return;
  is_open_ = false;
  connection_->RollbackTransaction();
}

bool Transaction::Commit() {
  CHECK(is_open_) << "Attempting to commit a transaction that is not open";
  if (!is_open_) return false;
  // Cleared before the commit is tried, so the destructor does not roll back again even when the
  // commit fails.
  is_open_ = false;
  return connection_->CommitTransaction();
}

}  // namespace sql
