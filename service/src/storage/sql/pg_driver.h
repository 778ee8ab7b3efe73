#pragma once
// The PostgreSQL driver on libpq: statements prepared once per connection
// with text parameters, SERIALIZABLE write transactions retried a few times
// when they lose a serialisation conflict, and a bounded connection pool.
#include <memory>
#include <string>

#include "storage/sql/sql.h"

namespace velmora::sql {

// target: a postgresql:// URL or a libpq "key=value" connection string.
std::unique_ptr<Database> openPostgres(const std::string& target, std::size_t connections);

// `?` and `?N` parameters as PostgreSQL's `$N`, leaving quoted text alone.
// Answers the text and the number of parameters.
std::pair<std::string, int> toDollarParameters(const std::string& sql);

// The same target naming another database on the same server.
std::string withDatabaseName(const std::string& target, const std::string& name);

// Runs one statement without parameters on a connection of its own, such
// as CREATE DATABASE (which cannot run inside a transaction).
void runOutsideTransaction(const std::string& target, const std::string& statement);

}  // namespace velmora::sql
