/*
 * Binds the FavouriteRepo operations to a SQL connection; the repository keeps only a reference,
 * so the connection must outlive it, and every call runs on that connection.
 */
#pragma once
#include "storage/favourites/favourite_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlFavouriteRepo final : public FavouriteRepo {
 public:
  // explicit stops a bare connection from converting into a repository implicitly.
  explicit SqlFavouriteRepo(sql::Connection& db) : db_(db) {}
  std::vector<Favourite> favourites(const std::string& orgId, const std::string& userId) override;
  std::optional<Favourite> favourite(const std::string& orgId, const std::string& userId,
                                     const std::string& id) override;
  void insertFavourite(const Favourite& f) override;
  void setFavouriteLabel(const std::string& id, const std::string& label) override;
  void setFavouriteOrder(const std::string& id, std::int64_t sortOrder) override;
  void deleteFavourite(const std::string& id) override;
  std::optional<GamePrefs> gamePrefs(const std::string& orgId, const std::string& userId) override;
  void setGamePrefs(const std::string& orgId, const std::string& userId, const GamePrefs& p) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
