#pragma once
// Records as the web client reads them (camelCase keys).
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "domain/features.h"
#include "domain/records.h"
#include "util/json_writer.h"

namespace velmora::api {

using nlohmann::json;

json optional(const OptString& v);
json optional(const OptInt& v);
json instantOrNull(const OptInt& ms);

json userJson(const User& u);
// Both spellings of the week start: renewal replies use snake_case.
json sessionOrgJson(const Org& o, const std::string& role);
// Organisation settings leave the money fields out for callers who may not
// see money; project records and allocations keep every member and answer
// null instead (see visibility.h).
json orgSettingsJson(const Org& o, bool currencyManagementEnabled, bool showRates);
json featureSettingsJson(const std::map<std::string, FeatureState>& states);
json projectJson(const Project& p, bool showMoney);
json phaseJson(const Phase& p);
json projectPhaseJson(const ProjectPhase& p);
json entryTypeJson(const EntryType& t);
json taskJson(const Task& t, const std::map<std::string, EntryType>& types,
              const std::map<std::string, std::string>& phaseNames, bool showRates);
// `moneyBudget`: the project's budget kind makes the allocation's budget money.
json taskAssignmentJson(const TaskAssignment& a, bool showMoney, bool moneyBudget);
json userAssignmentJson(const UserAssignment& a, bool showRates, bool showCosts);
json workItemJson(const WorkItem& w);
// Time entries are written as text directly: they are the largest, most
// frequent replies.
void writeTimeEntry(JsonWriter& w, const TimeEntry& e);
std::string timeEntryText(const TimeEntry& e);
std::string timeEntryListText(const std::vector<TimeEntry>& entries);
json recentJson(const RecentCombination& r);
json favouriteJson(const Favourite& f);
json scheduleJson(const TargetSchedule& s, bool withId);
// A companion app signed in to the account, as the settings page lists it.
json signedInAppJson(const AuthSession& s);

}  // namespace velmora::api
