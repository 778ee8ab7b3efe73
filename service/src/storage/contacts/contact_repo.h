#pragma once
// Clients' contact people and their customer access to the client's
// projects (grants). Deleting a contact removes it and its grants only:
// records made with the contact's help keep their own copy of its name.
#include <optional>
#include <string>
#include <vector>

#include "domain/clients.h"

namespace velmora {

class ContactRepo {
 public:
  virtual ~ContactRepo() = default;
  // Roles are stored as given; grants are written by replaceAccess.
  virtual void insert(const Contact& c) = 0;
  virtual void update(const Contact& c) = 0;
  // The contact and its grants.
  virtual void remove(const std::string& orgId, const std::string& id) = 0;
  // With grants, their project names joined.
  virtual std::optional<Contact> find(const std::string& orgId, const std::string& id) = 0;
  // One client's contacts with their grants: the primary first, then by
  // name.
  virtual std::vector<Contact> ofClient(const std::string& orgId, const std::string& clientId) = 0;
  // Every contact of the organisation, without grants (the portfolio's
  // search text and primary contacts).
  virtual std::vector<Contact> ofOrg(const std::string& orgId) = 0;
  // Makes every other contact of the client not primary.
  virtual void clearPrimary(const std::string& orgId, const std::string& clientId, const std::string& exceptId) = 0;
  // Replaces the contact's relationship roles and all of its grants.
  virtual void replaceAccess(const Contact& c, const std::vector<std::string>& roles,
                             const std::vector<ProjectGrant>& grants, Millis now) = 0;
};

}  // namespace velmora
