/*
 * Declares the SQL-backed people and session repositories. Each keeps a reference to a connection
 * it does not own, so the connection must outlive it, and each repository issues every statement
 * on that one connection.
 */
#pragma once
#include "storage/people/people_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

// Person and membership storage. Its queries share column lists and row readers with the session
// repository, so joined rows are decoded with the same readers.
class SqlPeopleRepo final : public PeopleRepo {
 public:
  // Stores only the reference; no statement runs until a method is called.
  explicit SqlPeopleRepo(sql::Connection& db) : db_(db) {}
  void insertUser(const User& user) override;
  std::optional<User> user(const std::string& id) override;
  std::optional<User> userByEmail(const std::string& email) override;
  void updateUser(const User& user) override;
  void insertMembership(const Membership& m) override;
  void updateMembership(const Membership& m) override;
  std::int64_t activeAdminCount(const std::string& orgId) override;
  void setMemberTerms(const std::string& orgId, const std::string& userId, const MemberTerms& t) override;
  std::vector<Member> members(const std::string& orgId, const std::string& status, const OptString& userId) override;
  std::vector<User> platformAdmins() override;
  void setPlatformAdmin(const std::string& userId, bool on) override;
  std::optional<Membership> membership(const std::string& orgId, const std::string& userId) override;
  std::optional<Membership> primaryMembership(const std::string& userId) override;
  std::vector<Person> people() override;
  std::vector<std::string> activeMemberIds(const std::string& orgId) override;

 private:
  // Borrowed connection, never closed or freed by the repository.
  sql::Connection& db_;
};

// Storage for sign-in attempts, authorisation codes, sessions, refresh tokens and access tokens,
// which are stored and looked up by hash.
class SqlSessionRepo final : public SessionRepo {
 public:
  explicit SqlSessionRepo(sql::Connection& db) : db_(db) {}
  void insertSignInAttempt(const SignInAttempt& a) override;
  std::optional<SignInAttempt> takeSignInAttempt(const std::string& tokenHash) override;
  void insertAuthCode(const AuthCode& c) override;
  std::optional<AuthCode> authCode(const std::string& codeHash) override;
  void markAuthCodeUsed(const std::string& codeHash, std::int64_t at, const std::string& sessionId) override;
  void insertSession(const AuthSession& s) override;
  std::optional<AuthSession> session(const std::string& id) override;
  std::vector<AuthSession> activeSessions(const std::string& userId, std::int64_t now) override;
  void revokeSession(const std::string& id, std::int64_t at) override;
  void revokeMemberSessions(const std::string& orgId, const std::string& userId, std::int64_t at) override;
  void touchSession(const std::string& id, std::int64_t at) override;
  void insertRefreshToken(const RefreshToken& t) override;
  std::optional<RefreshToken> refreshToken(const std::string& tokenHash) override;
  void markRefreshRotated(const std::string& tokenHash, std::int64_t at) override;
  void insertAccessToken(const std::string& tokenHash, const std::string& sessionId, std::int64_t expiresAt) override;
  std::optional<Caller> callerForAccessToken(const std::string& tokenHash, std::int64_t now) override;
  void deleteExpired(std::int64_t now) override;

 private:
  // Borrowed connection, never closed or freed by the repository.
  sql::Connection& db_;
};

}  // namespace velmora
