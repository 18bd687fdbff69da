// PostgreSQL through libpqxx: statements prepared once per connection, every value bound.
#include "scores/PostgresDatabase.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <set>

namespace scores {

namespace {

// Connection failures, a full disk, a server shutting down: an outage, not a fault of the request.
bool IsUnavailable(const std::string& state) {
  return state.rfind("08", 0) == 0 || state.rfind("53", 0) == 0 || state.rfind("57", 0) == 0 ||
         state.rfind("58", 0) == 0;
}

class PostgresConnection : public Connection {
 public:
  explicit PostgresConnection(const std::string& url) {
    Guard([&] { connection_ = std::make_unique<pqxx::connection>(url); });
  }
  ~PostgresConnection() override { work_.reset(); }

  void Begin(Access access) override {
    // Conflicts between writers are settled by the statements themselves (ON CONFLICT).
    Guard([&] {
      if (access == Access::SingleRead)
        work_ = std::make_unique<pqxx::nontransaction>(*connection_);
      else
        work_ = std::make_unique<pqxx::work>(*connection_);
    });
  }
  void Commit() override {
    Guard([&] { work_->commit(); });
    work_.reset();
  }
  void Rollback() noexcept override {
    try {
      if (work_) work_->abort();
    } catch (...) {
      broken_ = true;
    }
    work_.reset();
  }

  Rows Run(const Statement& statement, std::span<const Param> params) override {
    std::vector<std::string> values;
    values.reserve(params.size());
    for (const Param& p : params)
      values.push_back(std::holds_alternative<int64_t>(p) ? std::to_string(std::get<int64_t>(p))
                                                          : std::get<std::string>(p));
    std::string name = "s";
    name += std::to_string(statement.id);
    pqxx::result result;
    Guard([&] {
      if (!prepared_.count(statement.id)) {
        connection_->prepare(name, statement.sql);
        prepared_.insert(statement.id);
      }
      result = work_->exec_prepared(name, pqxx::prepare::make_dynamic_params(values));
    });
    Rows rows;
    rows.reserve(result.size());
    for (const auto& row : result) {
      std::vector<std::optional<std::string>> columns;
      for (const auto& field : row) {
        if (field.is_null())
          columns.emplace_back();
        else
          columns.emplace_back(std::string(field.c_str(), field.size()));
      }
      rows.emplace_back(std::move(columns));
    }
    return rows;
  }

  void Execute(const std::string& sql) override {
    Guard([&] { work_->exec(sql); });
  }

  bool Usable() const override { return !broken_ && connection_ && connection_->is_open(); }

 private:
  template <class F>
  void Guard(F work) {
    try {
      work();
    } catch (const pqxx::broken_connection& e) {
      broken_ = true;
      throw StoreUnavailable(std::string("PostgreSQL: ") + e.what());
    } catch (const pqxx::in_doubt_error& e) {
      broken_ = true;
      throw StoreUnavailable(std::string("PostgreSQL: ") + e.what());
    } catch (const pqxx::sql_error& e) {
      if (IsUnavailable(e.sqlstate())) {
        broken_ = true;
        throw StoreUnavailable(std::string("PostgreSQL: ") + e.what());
      }
      throw;
    }
  }

  std::unique_ptr<pqxx::connection> connection_;
  std::unique_ptr<pqxx::transaction_base> work_;
  std::set<int> prepared_;
  bool broken_ = false;
};

}  // namespace

std::string WithoutPassword(const std::string& url) {
  std::string out = url;
  // scheme://user:password@host...
  size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    size_t start = scheme + 3;
    size_t at = out.find('@', start);
    size_t colon = out.find(':', start);
    if (at != std::string::npos && colon != std::string::npos && colon < at &&
        out.find('/', start) > at)
      out.replace(colon + 1, at - colon - 1, "***");
  }
  // ...?password=... among the parameters
  for (size_t p = out.find("password="); p != std::string::npos; p = out.find("password=", p + 1)) {
    if (p > 0 && out[p - 1] != '?' && out[p - 1] != '&') continue;
    size_t end = out.find('&', p);
    out.replace(p + 9, (end == std::string::npos ? out.size() : end) - p - 9, "***");
  }
  return out;
}

PostgresDatabase::PostgresDatabase(std::string url, std::chrono::milliseconds deadline)
    : url_(std::move(url)), connectWith_(url_) {
  // Each is added unless the URL sets it already.
  const long long ms = deadline.count();
  const std::pair<std::string, std::string> settings[] = {
      {"connect_timeout", std::to_string(std::max(2LL, (ms + 999) / 1000))},
      {"keepalives", "1"},
      {"keepalives_idle", "10"},
      {"keepalives_interval", "3"},
      {"keepalives_count", "3"},
      {"tcp_user_timeout", std::to_string(std::max(10000LL, ms))},
      {"options", "-c%20statement_timeout%3D" + std::to_string(ms)},
  };
  size_t query = connectWith_.find('?');
  for (const auto& [key, value] : settings) {
    if (query != std::string::npos &&
        (connectWith_.find("?" + key + "=", query) != std::string::npos ||
         connectWith_.find("&" + key + "=", query) != std::string::npos))
      continue;
    connectWith_ += (query == std::string::npos ? "?" : "&") + key + "=" + value;
    query = connectWith_.find('?');
  }
}

std::unique_ptr<Connection> PostgresDatabase::Connect() {
  return std::make_unique<PostgresConnection>(connectWith_);
}

std::string PostgresDatabase::Describe() const { return WithoutPassword(url_); }

}  // namespace scores
