// Running the store's statements: a transaction around a piece of work, and statements with their
// parameters written out in the call.
#pragma once
#include "scores/Database.h"

namespace scores {

// Runs `work` in one transaction, rolled back when it throws.
template <class F>
auto Transact(Connection& connection, Access access, F work) {
  connection.Begin(access);
  try {
    auto result = work();
    connection.Commit();
    return result;
  } catch (...) {
    connection.Rollback();
    throw;
  }
}

template <class... P>
Rows Run(Connection& connection, const Statement& statement, P... params) {
  const Param list[] = {Param(params)...};
  return connection.Run(statement, list);
}
inline Rows Run(Connection& connection, const Statement& statement) {
  return connection.Run(statement, {});
}

}  // namespace scores
