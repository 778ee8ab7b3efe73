/*
 * Stores contacts and their project grants over SQL. Contact rows pass through kColumns and
 * readContact by position, while roles and grant capabilities are kept as space-joined text. find
 * and ofClient load contacts first; attachGrants then reads the whole client's grants in one query
 * and matches them back by contact id. ofOrg skips grants, and remove and replaceAccess delete a
 * contact's grants before removing or rewriting it.
 */
#include "storage/contacts/sql_contact_repo.h"

#include <unordered_map>

namespace velmora {

namespace {

using sql::Statement;

// The order matches insert's bound values and readContact's column indices.
const char* const kColumns =
    "id, org_id, client_id, first_name, last_name, title, email, phone_office, phone_mobile, is_primary, "
    "commercial_roles, created_at, updated_at";

// Lists of known words (roles, capabilities) are kept as one text, the words
// separated by single spaces.
std::string joinWords(const std::vector<std::string>& words) {
  // Example: {"a","b"} becomes "a b", and an empty list becomes "". Words must contain no space,
  // or splitWords will read them back as several words.
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Empty pieces are dropped, so " a  b" reads as {"a","b"} and empty text gives an empty list.
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

Contact readContact(const Statement& q) {
  Contact c;
  c.id = q.text(0); c.orgId = q.text(1); c.clientId = q.text(2);
  c.firstName = q.optText(3); c.lastName = q.optText(4); c.title = q.optText(5); c.email = q.optText(6);
  c.phoneOffice = q.optText(7); c.phoneMobile = q.optText(8); c.isPrimary = q.boolean(9);
  c.commercialRoles = splitWords(q.text(10));
  c.createdAt = q.integer(11); c.updatedAt = q.integer(12);
  return c;
}

}  // namespace

void SqlContactRepo::insert(const Contact& c) {
  db_.query(std::string("INSERT INTO contacts (") + kColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
      .bind(c.id, c.orgId, c.clientId, c.firstName, c.lastName, c.title, c.email, c.phoneOffice, c.phoneMobile,
            c.isPrimary, joinWords(c.commercialRoles), c.createdAt, c.updatedAt)
      .run();
}

void SqlContactRepo::update(const Contact& c) {
  db_.query("UPDATE contacts SET first_name = ?, last_name = ?, title = ?, email = ?, phone_office = ?, "
            "phone_mobile = ?, is_primary = ?, commercial_roles = ?, updated_at = ? WHERE org_id = ? AND id = ?")
      .bind(c.firstName, c.lastName, c.title, c.email, c.phoneOffice, c.phoneMobile, c.isPrimary,
            joinWords(c.commercialRoles), c.updatedAt, c.orgId, c.id)
      .run();
}

void SqlContactRepo::remove(const std::string& orgId, const std::string& id) {
  // Grants are deleted first, so none is left pointing at a contact that no longer exists.
  db_.query("DELETE FROM contact_project_grants WHERE org_id = ? AND contact_id = ?").bind(orgId, id).run();
  db_.query("DELETE FROM contacts WHERE org_id = ? AND id = ?").bind(orgId, id).run();
}

std::optional<Contact> SqlContactRepo::find(const std::string& orgId, const std::string& id) {
  std::vector<Contact> found;
  {
    auto q = db_.query(std::string("SELECT ") + kColumns + " FROM contacts WHERE org_id = ? AND id = ?");
    q.bind(orgId, id);
    if (q.step()) found.push_back(readContact(q));
  }
  if (found.empty()) return std::nullopt;
  // Passes the contact's own client id, so the grant query covers that client.
  attachGrants(found, orgId, &found.front().clientId);
  return found.front();
}

std::vector<Contact> SqlContactRepo::ofClient(const std::string& orgId, const std::string& clientId) {
  std::vector<Contact> out;
  {
    auto q = db_.query(std::string("SELECT ") + kColumns +
                       " FROM contacts WHERE org_id = ? AND client_id = ? "
                       "ORDER BY is_primary DESC, lower(COALESCE(first_name, '')), lower(COALESCE(last_name, '')), "
                       "created_at, id");
    q.bind(orgId, clientId);
    while (q.step()) out.push_back(readContact(q));
  }
  attachGrants(out, orgId, &clientId);
  return out;
}

std::vector<Contact> SqlContactRepo::ofOrg(const std::string& orgId) {
  auto q = db_.query(std::string("SELECT ") + kColumns + " FROM contacts WHERE org_id = ? ORDER BY created_at, id");
  q.bind(orgId);
  std::vector<Contact> out;
  while (q.step()) out.push_back(readContact(q));
  return out;
}

void SqlContactRepo::clearPrimary(const std::string& orgId, const std::string& clientId, const std::string& exceptId) {
  // The contact named by exceptId is left alone, and the is_primary filter limits the write to
  // rows that actually change.
  db_.query("UPDATE contacts SET is_primary = 0 WHERE org_id = ? AND client_id = ? AND id <> ? AND is_primary = 1")
      .bind(orgId, clientId, exceptId)
      .run();
}

void SqlContactRepo::replaceAccess(const Contact& c, const std::vector<std::string>& roles,
                                   const std::vector<ProjectGrant>& grants, Millis now) {
  // Only c's orgId and id are used here. Every other field of c is left as stored.
  db_.query("UPDATE contacts SET commercial_roles = ?, updated_at = ? WHERE org_id = ? AND id = ?")
      .bind(joinWords(roles), now, c.orgId, c.id)
      .run();
  // Delete then insert replaces the whole set: an empty list removes every grant. Each rewritten
  // grant gets created_at = now.
  db_.query("DELETE FROM contact_project_grants WHERE org_id = ? AND contact_id = ?").bind(c.orgId, c.id).run();
  for (const auto& g : grants)
    db_.query("INSERT INTO contact_project_grants (org_id, contact_id, project_id, capabilities, effective_from, "
              "expires_at, created_at) VALUES (?,?,?,?,?,?,?)")
        .bind(c.orgId, c.id, g.projectId, joinWords(g.capabilities), g.effectiveFrom, g.expiresAt, now)
        .run();
}

void SqlContactRepo::attachGrants(std::vector<Contact>& contacts, const std::string& orgId,
                                  const std::string* clientId) {
  // Returns with no query for an empty list, and with no grants attached when there is no client
  // id.
  if (contacts.empty() || !clientId) return;
  std::unordered_map<std::string, Contact*> byId;
  for (auto& c : contacts) byId[c.id] = &c;
  auto q = db_.query(
      "SELECT g.contact_id, g.project_id, p.name, g.capabilities, g.effective_from, g.expires_at "
      "FROM contact_project_grants g JOIN contacts c ON c.id = g.contact_id JOIN projects p ON p.id = g.project_id "
      "WHERE g.org_id = ? AND c.client_id = ? ORDER BY lower(p.name), p.id");
  q.bind(orgId, *clientId);
  while (q.step()) {
    const auto it = byId.find(q.text(0));
    // Grants of the client's other contacts are skipped, as happens when find loads a single
    // contact.
    if (it == byId.end()) continue;
    it->second->grants.push_back({q.text(1), q.text(2), splitWords(q.text(3)), q.integer(4), q.optInt(5)});
  }
}

}  // namespace velmora
