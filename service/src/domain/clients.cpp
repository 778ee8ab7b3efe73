/*
 * Checks and assembles client records: contact names, address plausibility, client names, currency
 * choice and grant lists, plus the per-client portfolio figures. PortfolioTally's constructor
 * indexes the inputs once: clients by position, projects of listed clients with their activity and
 * people allocations, and contacts' search words and primary contact. add and noteActivity then
 * fold entry groups and activity times into per-client and per-project figures, and result copies
 * the clients with their currency totals attached. The tally keeps references and pointers into
 * the caller's input vectors, so these must outlive it unchanged.
 */
#include "domain/clients.h"

#include <algorithm>
#include <set>

#include "util/fold.h"

namespace velmora {

namespace {

constexpr std::size_t kMaxClientName = 255;

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Skips absent or empty words and separates the rest by one space: "Ada", none, "Lovelace" gives
// "Ada Lovelace".
void appendWord(std::string& out, const OptString& word) {
  if (!word || word->empty()) return;
  if (!out.empty()) out += ' ';
  out += *word;
}

}  // namespace

const std::vector<std::string>& relationshipRoles() {
  static const std::vector<std::string> kRoles = {"billing", "project", "executive_sponsor"};
  return kRoles;
}

const std::vector<std::string>& grantCapabilities() {
  static const std::vector<std::string> kCapabilities = {"commercial_viewer", "authorisation_approver",
                                                         "limit_administrator", "invoice_viewer"};
  return kCapabilities;
}

std::string contactDisplayName(const Contact& c) {
  std::string name;
  appendWord(name, c.firstName);
  appendWord(name, c.lastName);
  return name;
}

bool isPlausibleEmail(std::string_view text) {
  const auto at = text.find('@');
  // Exactly one "@", and never as the first character.
  if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) return false;
  // Bytes are compared unsigned, so anything up to and including space (control characters), DEL
  // and the list delimiters fail, while bytes above 0x7f pass.
  for (const unsigned char ch : text)
    if (ch <= ' ' || ch == 0x7f || ch == '<' || ch == '>' || ch == ',' || ch == ';') return false;
  const auto domain = text.substr(at + 1);
  const auto dot = domain.find('.');
  // A dot with labels on both sides, none empty.
  if (dot == std::string_view::npos || domain.front() == '.' || domain.back() == '.') return false;
  // Refuses empty inner labels such as "a@b..c".
  return domain.find("..") == std::string_view::npos;
}

std::optional<std::string> clientNameProblem(const std::string& name) {
  if (name.empty()) return std::string("Client name is required");
  // The limit counts code points, not bytes, so a 255-letter name with accented letters passes.
  if (codePointCount(name) > kMaxClientName) return "Client name must be at most 255 characters";
  return std::nullopt;
}

CurrencyChoice chooseClientCurrency(const OptString& requested, const Org& org, bool currencyManagementOn) {
  CurrencyChoice choice;
  // A blank or all-space request counts as none.
  const std::string code = requested ? trimmed(*requested) : "";
  if (code.empty()) {
    // The organisation default is taken as it is, without the letter or active-list checks below.
    choice.currency = org.defaultCurrency;
    return choice;
  }
  choice.currency = code;
  // ASCII-only upper-casing: " usd " becomes "USD". On a refusal the choice still carries the
  // normalised code alongside the message.
  for (auto& ch : choice.currency) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  if (choice.currency.size() != 3 ||
      !std::all_of(choice.currency.begin(), choice.currency.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; })) {
    choice.problem = "Currency must be a three-letter code";
    return choice;
  }
  // Management restricts clients to the active list; with no list there is
  // nothing to restrict to.
  if (currencyManagementOn && !org.activeCurrencies.empty() && !contains(org.activeCurrencies, choice.currency))
    choice.problem = "Currency must be one of the organisation's active currencies";
  return choice;
}

std::optional<GrantProblem> grantsProblem(const std::vector<GrantRequest>& grants,
                                          const std::vector<std::string>& clientProjectIds) {
  std::set<std::string> seen;
  // Stops at the first problem in list order; `index` is that grant's position.
  for (std::size_t i = 0; i < grants.size(); ++i) {
    const auto& g = grants[i];
    if (!contains(clientProjectIds, g.projectId))
      return GrantProblem{i, "projectId", "Access can only be granted on this client's projects"};
    // `seen` spans all grants, so a second grant on the same project is refused even with
    // different capabilities.
    if (!seen.insert(g.projectId).second)
      return GrantProblem{i, "projectId", "A project can have only one grant per contact"};
    if (g.capabilities.empty()) return GrantProblem{i, "capabilities", "A grant needs at least one capability"};
    std::set<std::string> caps;
    for (const auto& c : g.capabilities) {
      if (!contains(grantCapabilities(), c)) return GrantProblem{i, "capabilities", "Unknown capability \"" + c + "\""};
      if (!caps.insert(c).second) return GrantProblem{i, "capabilities", "Capability \"" + c + "\" is listed twice"};
    }
    // Only a start strictly after the expiry is refused; equal times pass.
    if (g.expiresAt && g.effectiveFrom > *g.expiresAt)
      return GrantProblem{i, "expiresAt", "A grant cannot expire before it takes effect"};
  }
  return std::nullopt;
}

// money_ is sized to the client list so it can be indexed by the same position as clients_.
PortfolioTally::PortfolioTally(const PortfolioInputs& in) : in_(in), money_(in.clients.size()) {
  std::unordered_map<std::string, std::size_t> clientAt;
  clients_.reserve(in.clients.size());
  for (std::size_t i = 0; i < in.clients.size(); ++i) {
    // emplace keeps the first position when two clients share an id.
    clientAt.emplace(in.clients[i].id, i);
    PortfolioClient pc;
    pc.client = in.clients[i];
    clients_.push_back(std::move(pc));
  }
  for (const auto& p : in.projects) {
    // Projects with no client or an unlisted one get no rating, so add and noteActivity later
    // ignore their entries.
    if (!p.clientId) continue;
    const auto c = clientAt.find(*p.clientId);
    if (c == clientAt.end()) continue;
    // Holds a pointer into in.projects.
    projects_[p.id] = ProjectRating{&p, c->second, {}, {}, {}};
    auto& pc = clients_[c->second];
    if (p.isActive && !p.archivedAt) ++pc.activeProjectCount;
    appendWord(pc.searchText, p.name);
    appendWord(pc.searchText, p.code);
  }
  for (const auto& a : in.assignments)
    if (auto it = projects_.find(a.projectId); it != projects_.end()) it->second.assignments.push_back(a);
  for (const auto& u : in.people)
    if (auto it = projects_.find(u.projectId); it != projects_.end() && u.isActive) it->second.people[u.userId] = u;
  for (const auto& contact : in.contacts) {
    const auto c = clientAt.find(contact.clientId);
    if (c == clientAt.end()) continue;
    auto& pc = clients_[c->second];
    appendWord(pc.searchText, contact.firstName);
    appendWord(pc.searchText, contact.lastName);
    appendWord(pc.searchText, contact.email);
    // The first primary contact in input order wins.
    if (contact.isPrimary && !pc.primaryContact) pc.primaryContact = contact;
  }
}

// Keeps the latest time separately for the client and for the project.
void PortfolioTally::noteActivity(const std::string& projectId, Millis at) {
  const auto it = projects_.find(projectId);
  if (it == projects_.end()) return;
  auto& latest = clients_[it->second.client].lastActivityAt;
  if (!latest || at > *latest) latest = at;
  auto& own = it->second.figures.lastActivityAt;
  if (!own || at > *own) own = at;
}

void PortfolioTally::add(const EntryGroup& g) {
  const auto it = projects_.find(g.projectId);
  if (it == projects_.end()) return;
  auto& rating = it->second;
  const Project& p = *rating.project;
  // Only time-and-materials work is worth its hours; fixed fees are
  // invoiced by plan and non-billable projects not at all.
  if (p.type != "tm" || !p.effectiveCurrency) return;
  // A TimeEntry is built so the shared rate rule can price the group; fields not set here keep
  // their defaults.
  TimeEntry e;
  e.userId = g.userId;
  e.taskId = g.taskId;
  e.phaseId = g.phaseId;
  e.hoursSeconds = g.seconds;
  e.isRunning = g.timerStartedAt.has_value();
  e.timerStartedAt = g.timerStartedAt;
  // Priced by the project's own bill-by and rate, not by scope terms.
  const auto rate = hourlyRateFor({p.billBy, p.hourlyRateMinor}, e, rating.assignments, in_.tasks, rating.people);
  // Time with no rate adds nothing and is not counted anywhere.
  if (!rate) return;
  // One entry is valued and multiplied by `count`, matching per-entry rounding: 3 entries of 1800
  // seconds are worth 3 times the value of one half hour.
  const auto value = g.count * valueOfTime(countedSeconds(e, in_.now), *rate);
  money_[rating.client][*p.effectiveCurrency] += value;
  rating.figures.uninvoicedMinor += value;
}

PortfolioTally::ProjectFigures PortfolioTally::projectFigures(const std::string& projectId) const {
  const auto it = projects_.find(projectId);
  return it == projects_.end() ? ProjectFigures{} : it->second.figures;
}

std::vector<PortfolioClient> PortfolioTally::result() const {
  auto out = clients_;
  // std::map yields currencies in code order; zero totals are left out, so a client whose time had
  // no value shows no amounts.
  for (std::size_t i = 0; i < out.size(); ++i)
    for (const auto& [currency, amount] : money_[i])
      if (amount != 0) out[i].uninvoicedByCurrency.push_back({currency, amount});
  return out;
}

}  // namespace velmora
