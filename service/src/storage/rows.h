#pragma once
// Column lists and row readers shared by more than one family (an access
// token's caller joins the person, membership and organisation), and the
// JSON text some columns hold.
#include <string>
#include <vector>

#include "domain/records.h"
#include "storage/sql/sql.h"

namespace velmora::rows {

std::string toJson(const std::vector<std::string>& v);
std::vector<std::string> stringList(const std::string& text);
std::string proposalToJson(const ProposalBranding& p);
ProposalBranding proposalFromJson(const std::string& text);

// Prefixes every column of a comma-separated list with a table alias.
std::string prefixed(const std::string& prefix, const std::string& columns);
// The archived/active/all filter on a column of archive times.
std::string statusClause(const std::string& status, const std::string& column);

extern const char* const kOrgColumns;
Org readOrg(const sql::Statement& q, int c = 0);
extern const char* const kUserColumns;
User readUser(const sql::Statement& q, int c = 0);
extern const char* const kMembershipColumns;
Membership readMembership(const sql::Statement& q, int c = 0);

}  // namespace velmora::rows
