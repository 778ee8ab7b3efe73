/*
 * Declares the storage interface for favourites and game preferences. Lists and single lookups are
 * scoped by organisation and user, while the label, order and delete calls address a favourite by
 * its id alone. Single reads answer an empty optional where nothing is stored.
 */
#pragma once
// A person's favourites (saved combinations) and their desk companion's
// preferences.
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

class FavouriteRepo {
 public:
  virtual ~FavouriteRepo() = default;
  virtual std::vector<Favourite> favourites(const std::string& orgId, const std::string& userId) = 0;
  virtual std::optional<Favourite> favourite(const std::string& orgId, const std::string& userId,
                                             const std::string& id) = 0;
  virtual void insertFavourite(const Favourite& f) = 0;
  virtual void setFavouriteLabel(const std::string& id, const std::string& label) = 0;
  // Lists are ordered by this number, with ties broken by id.
  virtual void setFavouriteOrder(const std::string& id, std::int64_t sortOrder) = 0;
  virtual void deleteFavourite(const std::string& id) = 0;

  virtual std::optional<GamePrefs> gamePrefs(const std::string& orgId, const std::string& userId) = 0;
  virtual void setGamePrefs(const std::string& orgId, const std::string& userId, const GamePrefs& p) = 0;
};

}  // namespace velmora
