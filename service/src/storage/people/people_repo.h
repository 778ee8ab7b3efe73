#pragma once
// People and their memberships; sign-in, sessions and tokens.
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

class PeopleRepo {
 public:
  virtual ~PeopleRepo() = default;
  virtual void insertUser(const User& user) = 0;
  virtual std::optional<User> user(const std::string& id) = 0;
  virtual std::optional<User> userByEmail(const std::string& email) = 0;  // any letter case
  virtual void updateUser(const User& user) = 0;
  virtual void insertMembership(const Membership& m) = 0;
  virtual void updateMembership(const Membership& m) = 0;
  // Active admins of the organisation: it must always keep one.
  virtual std::int64_t activeAdminCount(const std::string& orgId) = 0;
  virtual void setMemberTerms(const std::string& orgId, const std::string& userId, const MemberTerms& t) = 0;
  // Members of one organisation by status ("active", "inactive" or "all"),
  // optionally only one person.
  virtual std::vector<Member> members(const std::string& orgId, const std::string& status,
                                      const OptString& userId = std::nullopt) = 0;
  virtual std::vector<User> platformAdmins() = 0;
  virtual void setPlatformAdmin(const std::string& userId, bool on) = 0;
  virtual std::optional<Membership> membership(const std::string& orgId, const std::string& userId) = 0;
  virtual std::optional<Membership> primaryMembership(const std::string& userId) = 0;
  virtual std::vector<Person> people() = 0;  // active members of every organisation
  virtual std::vector<std::string> activeMemberIds(const std::string& orgId) = 0;
};

class SessionRepo {
 public:
  virtual ~SessionRepo() = default;
  virtual void insertSignInAttempt(const SignInAttempt& a) = 0;
  // Answers the attempt and deletes it: a sign-in page serves once.
  virtual std::optional<SignInAttempt> takeSignInAttempt(const std::string& tokenHash) = 0;
  virtual void insertAuthCode(const AuthCode& c) = 0;
  virtual std::optional<AuthCode> authCode(const std::string& codeHash) = 0;
  virtual void markAuthCodeUsed(const std::string& codeHash, std::int64_t at, const std::string& sessionId) = 0;
  virtual void insertSession(const AuthSession& s) = 0;
  virtual std::optional<AuthSession> session(const std::string& id) = 0;
  virtual std::vector<AuthSession> activeSessions(const std::string& userId, std::int64_t now) = 0;
  virtual void revokeSession(const std::string& id, std::int64_t at) = 0;
  // Ends every session of one person in one organisation (deactivated).
  virtual void revokeMemberSessions(const std::string& orgId, const std::string& userId, std::int64_t at) = 0;
  virtual void touchSession(const std::string& id, std::int64_t at) = 0;
  virtual void insertRefreshToken(const RefreshToken& t) = 0;
  virtual std::optional<RefreshToken> refreshToken(const std::string& tokenHash) = 0;
  virtual void markRefreshRotated(const std::string& tokenHash, std::int64_t at) = 0;
  virtual void insertAccessToken(const std::string& tokenHash, const std::string& sessionId,
                                 std::int64_t expiresAt) = 0;
  virtual std::optional<Caller> callerForAccessToken(const std::string& tokenHash, std::int64_t now) = 0;
  // Expired tokens, sign-in pages and codes.
  virtual void deleteExpired(std::int64_t now) = 0;
};

}  // namespace velmora
