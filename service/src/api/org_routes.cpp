// The caller's organisation: settings, currencies and feature switches.
#include <algorithm>
#include <set>

#include "api/context.h"
#include "api/serialize.h"
#include "domain/branding.h"

namespace velmora::api {

namespace {

void requireAdmin(const Ctx& ctx) {
  if (!ctx.me().isAdmin())
    throw forbidden("Only organisation administrators can change this setting");
}

// The currencies feature as resolved from the organisation's stored switches.
bool currencyManagementOn(Tx& tx, const std::string& orgId) {
  return resolveFeatures(tx.orgs().featureSwitches(orgId)).at("currencies").enabled;
}

// The organisation's default rate is money: only admins and managers read it.
nlohmann::json settingsOf(Tx& tx, const Ctx& ctx) {
  const auto& orgId = ctx.me().org.id;
  const auto org = tx.orgs().org(orgId);
  if (!org) throw notFound("Organisation");
  return orgSettingsJson(*org, currencyManagementOn(tx, orgId), ctx.me().isManager());
}

http::Response getSettings(Ctx& ctx) {
  nlohmann::json j;
  ctx.store.read([&](Tx& tx) { j = settingsOf(tx, ctx); });
  return jsonReply(200, j);
}

// Any key starting with "proposal_" counts, even with a null value, so sending one requires the
// branding feature.
bool hasProposalField(const Body& body) {
  for (const auto& item : body.raw().items())
    if (item.key().rfind("proposal_", 0) == 0) return true;
  return false;
}

// Branding is printed on proposals sent to customers: the logo is checked by
// its content and the website must be a web address, whatever the page let
// through. Answers the accent colour as stored (upper-cased), when sent.
Field<std::string> checkedBranding(const Body& body) {
  // The label is read up to 1000 bytes, then counted in characters against kMaxProposalLabelChars.
  if (auto v = body.string("proposal_label", 1000).value; v && characterCount(*v) > kMaxProposalLabelChars)
    throw badRequest("proposal_label must be at most 40 characters");
  if (auto v = body.string("proposal_website", 2000).value; v && !v->empty() && !isWebAddress(*v))
    throw badRequest("proposal_website must be an http or https address");
  // An empty logo string skips the content check and is cleared further down.
  if (auto v = body.string("proposal_logo_data_url", 700000).value; v && !v->empty())
    if (auto problem = logoProblem(*v)) throw badRequest(*problem);
  auto accent = body.string("proposal_accent_color", 32);
  // An empty accent is treated as sent without a value, so the write below clears the stored
  // colour.
  if (accent.value && accent.value->empty()) accent.value.reset();
  if (accent.value) {
    // The stored value is the normalised colour, not the text that was sent.
    const auto colour = normalisedAccentColor(*accent.value);
    if (!colour) throw badRequest("proposal_accent_color must be a colour written #RRGGBB");
    accent.value = *colour;
  }
  return accent;
}

// True only for exactly three ASCII letters A–Z, as in "USD".
bool isCurrencyCode(const std::string& c) {
  return c.size() == 3 && std::all_of(c.begin(), c.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
}

http::Response patchSettings(Ctx& ctx) {
  requireAdmin(ctx);
  const Body body = ctx.body();
  // The feature is checked before any field is validated.
  if (hasProposalField(body)) requireFeature(ctx, "proposal_branding");
  const auto accent = checkedBranding(body);
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    auto org = *tx.orgs().org(ctx.me().org.id);
    if (auto v = body.string("name", 255); v.present) {
      if (!v.value || v.value->empty()) throw badRequest("name is required");
      org.name = *v.value;
    }
    if (auto v = body.string("timezone", 64); v.value) {
      if (!isPlausibleTimezone(*v.value)) throw badRequest("timezone must be an IANA time-zone name");
      org.timezone = *v.value;
    }
    if (auto v = body.integer("week_start_day", 1, 7); v.value) org.weekStartDay = static_cast<int>(*v.value);
    // A present null clears the default hourly rate.
    if (auto v = body.integer("default_hourly_rate_minor", 0, 100000000000); v.present)
      org.defaultHourlyRateMinor = v.value;
    if (auto v = body.boolean("gamification_enabled"); v.present) {
      if (!v.value) throw badRequest("gamification_enabled must be true or false");
      org.gamificationEnabled = *v.value;
    }
    auto& p = org.proposal;
    // A key that is sent overwrites its field, and null clears it. Apart from the checks in
    // checkedBranding, these fields are limited only by length.
    const auto text = [&](const char* key, OptString& field, std::size_t max) {
      if (auto v = body.string(key, max); v.present) field = v.value;
    };
    text("proposal_business_name", p.businessName, 255);
    // 160 bytes leaves room for 40 characters of up to four bytes each. The character limit itself
    // was checked in checkedBranding.
    text("proposal_label", p.label, 40 * 4);
    if (accent.present) p.accentColor = accent.value;
    text("proposal_address", p.address, 2000);
    text("proposal_email", p.email, 254);
    text("proposal_phone", p.phone, 64);
    text("proposal_website", p.website, 2000);
    text("proposal_footer", p.footer, 5000);
    text("proposal_default_terms", p.defaultTerms, 20000);
    text("proposal_logo_data_url", p.logoDataUrl, 700000);
    if (p.logoDataUrl && p.logoDataUrl->empty()) p.logoDataUrl.reset();
    tx.orgs().updateOrg(org);
    j = settingsOf(tx, ctx);
  });
  ctx.callers.clear();  // callers carry the organisation record, week start included
  return jsonReply(200, j);
}

http::Response putCurrencies(Ctx& ctx) {
  requireAdmin(ctx);
  const Body body = ctx.body();
  const auto& raw = body.raw();
  // The list is required, and it replaces the active currencies as a whole.
  auto it = raw.find("currencies");
  if (it == raw.end() || !it->is_array()) throw badRequest("currencies must be a list");
  if (it->size() > 200) throw badRequest("currencies must have at most 200 items");
  std::set<std::string> codes;
  for (const auto& c : *it) {
    if (!c.is_string()) throw badRequest("currencies must be a list of three-letter codes");
    std::string code = c.get<std::string>();
    // Trims spaces and upper-cases the code, so " usd " becomes "USD". The set removes duplicates
    // and sorts the codes.
    code.erase(0, code.find_first_not_of(' '));
    code.erase(code.find_last_not_of(' ') + 1);
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    if (!isCurrencyCode(code)) throw badRequest("currencies must be a list of three-letter codes");
    codes.insert(code);
  }
  auto def = body.string("defaultCurrency", 3);
  // Unlike the list entries, the default is neither trimmed nor upper-cased before this check, so
  // "usd" is refused.
  if (def.value && !isCurrencyCode(*def.value))
    throw badRequest("defaultCurrency must be a three-letter code");
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    auto org = *tx.orgs().org(ctx.me().org.id);
    if (def.value) {
      org.defaultCurrency = *def.value;
      codes.insert(*def.value);  // the default is always offered
    }
    // Stored in the set's alphabetical order. The list may be empty when no default is sent.
    org.activeCurrencies.assign(codes.begin(), codes.end());
    tx.orgs().updateOrg(org);
    j = settingsOf(tx, ctx);
  });
  ctx.callers.clear();  // callers carry the organisation record, week start included
  return jsonReply(200, j);
}

http::Response getFeatures(Ctx& ctx) {
  nlohmann::json j;
  ctx.store.read([&](Tx& tx) {
    j = featureSettingsJson(resolveFeatures(tx.orgs().featureSwitches(ctx.me().org.id)));
  });
  return jsonReply(200, j);
}

http::Response patchFeatures(Ctx& ctx) {
  requireAdmin(ctx);
  // All switches are checked before the write. One unknown key or non-boolean value refuses the
  // whole request.
  const auto switches = featureSwitchesOf(ctx.body());
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    // Only the switches that were sent are written. The others keep their stored state.
    for (const auto& [key, on] : switches) tx.orgs().setFeatureSwitch(ctx.me().org.id, key, on);
    j = featureSettingsJson(resolveFeatures(tx.orgs().featureSwitches(ctx.me().org.id)));
  });
  return jsonReply(200, j);
}

}  // namespace

std::map<std::string, bool> featureSwitchesOf(const Body& body) {
  auto it = body.raw().find("features");
  if (it == body.raw().end() || !it->is_object()) throw badRequest("features must be an object");
  std::map<std::string, bool> out;
  for (const auto& [key, value] : it->items()) {
    if (!isKnownFeature(key)) throw badRequest("Unknown feature: " + key);
    if (!value.is_boolean()) throw badRequest("features." + key + " must be true or false");
    // A duplicate key keeps the last value parsed.
    out[key] = value.get<bool>();
  }
  return out;
}

// All routes require a signed-in caller. Admin checks happen inside the changing handlers, so any
// member can read the settings and features.
void addOrgRoutes(RouteTable& t) {
  t.add("GET", "/orgs/me", Access::Signed, getSettings);
  t.add("PATCH", "/orgs/me", Access::Signed, patchSettings);
  t.add("PUT", "/orgs/me/currencies", Access::Signed, putCurrencies);
  t.add("GET", "/orgs/me/features", Access::Signed, getFeatures);
  t.add("PATCH", "/orgs/me/features", Access::Signed, patchFeatures);
}

}  // namespace velmora::api
