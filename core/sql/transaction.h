#ifndef CORE_SQL_TRANSACTION_H_
#define CORE_SQL_TRANSACTION_H_

#include "base/basictypes.h"

namespace sql {

class Connection;

// A scoped transaction: one still open when the object is destroyed is
// rolled back.
class Transaction {
 public:
  explicit Transaction(Connection* connection);
  ~Transaction();

  bool is_open() const { return is_open_; }

  // Begins; false when the transaction could not begin.
  bool Begin();
  void Rollback();
  // False when the commit failed (the changes are then rolled back).
  bool Commit();

 private:
  Connection* connection_;
  bool is_open_;
  DISALLOW_COPY_AND_ASSIGN(Transaction);
};

}  // namespace sql

#endif  // CORE_SQL_TRANSACTION_H_
