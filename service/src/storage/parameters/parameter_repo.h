#pragma once
// The deployment's runtime parameters (sign-up switch, application
// settings), kept in the database so every Service process reads the same.
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

class ParameterRepo {
 public:
  virtual ~ParameterRepo() = default;
  virtual std::vector<RuntimeParameter> parameters() = 0;  // by name
  virtual std::optional<RuntimeParameter> parameter(const std::string& name) = 0;
  virtual void putParameter(const RuntimeParameter& p) = 0;
};

}  // namespace velmora
