// Customer authorisation requests: admins and managers draft a request for
// positive increases to a client project's T&M pools, revise one the
// customer sent back, send it (one-time decision links, one per designated
// approver) or withdraw it. The customer reads and decides through the
// public, sessionless link routes; approval raises every pool of the
// request in the same transaction.
//
// Decision link tokens are 256 random bits handed out once: only their
// SHA-256 is stored, they are looked up by that digest, and request logs
// write the link's path without them (http/loggable_path.h).
#include <algorithm>

#include "api/authorisation_json.h"
#include "api/context.h"
#include "api/entry_support.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "domain/authorisation.h"
#include "util/crypto.h"
#include "util/fold.h"

namespace velmora::api {

namespace {

constexpr std::size_t kMaxReason = 2000;
constexpr std::size_t kMaxMessage = 5000;
constexpr std::size_t kMaxReference = 255;
constexpr std::size_t kMaxEvidence = 50;
constexpr std::size_t kMaxUrl = 2048;
constexpr std::size_t kMaxLines = 100;
constexpr std::size_t kMaxApprovers = 50;
constexpr std::size_t kMaxKey = 200;

void requireWriter(const Ctx& ctx) {
  if (!ctx.me().isManager()) throw forbidden("Only admins and managers can prepare and send authorisation requests");
}

AuthorisationRequest requestOr404(Tx& tx, const Client& client, const std::string& id) {
  if (!isUuid(id)) throw notFound("Authorisation request");
  auto r = tx.authorisation().request(client.orgId, id);
  if (!r || r->clientId != client.id) throw notFound("Authorisation request");
  return *r;
}

std::string statusLabel(std::string status) {
  std::replace(status.begin(), status.end(), '_', ' ');
  return status;
}

ApiError wrongStatus(const std::string& what, const std::string& status) {
  return conflict("INVALID_STATUS", what + " (this request is " + statusLabel(status) + ")");
}

// ---- reading bodies

OptString trimmedText(const Body& body, const std::string& key, std::size_t maxLen) {
  const auto f = body.string(key, maxLen);
  if (!f.value) return std::nullopt;
  auto t = trimmed(*f.value);
  if (t.empty()) return std::nullopt;
  return t;
}

// Evidence lines are shown to the firm as links: anything with a scheme
// must be a web address, so no script or local file can hide in one. A
// label such as "PO: 1234" (a word, a colon, a space) is plain text, unless
// its word is a scheme browsers run or read locally: they accept a space
// after the colon too.
bool acceptableEvidence(const std::string& line) {
  const auto colon = line.find(':');
  if (colon == std::string::npos) return true;
  const auto slash = line.find('/');
  if (slash != std::string::npos && slash < colon) return true;
  // Browsers drop controls and spaces inside a scheme ("java\tscript:").
  std::string scheme;
  for (const unsigned char c : line.substr(0, colon))
    if (c > ' ') scheme += static_cast<char>(std::tolower(c));
  if (scheme == "http" || scheme == "https") return true;
  if (scheme == "javascript" || scheme == "vbscript" || scheme == "data" || scheme == "file") return false;
  return colon + 1 < line.size() && line[colon + 1] == ' ';
}

std::vector<std::string> evidenceList(const Body& body) {
  std::vector<std::string> out;
  const auto& raw = body.raw();
  const auto it = raw.find("evidenceUrls");
  if (it == raw.end() || it->is_null()) return out;
  if (!it->is_array()) throw body.fail("evidenceUrls", " must be a list of texts");
  if (it->size() > kMaxEvidence) throw body.fail("evidenceUrls", " must have at most 50 items");
  for (std::size_t i = 0; i < it->size(); ++i) {
    const auto& item = (*it)[i];
    if (!item.is_string()) throw body.fail("evidenceUrls", " must be a list of texts");
    auto line = trimmed(item.get<std::string>());
    if (line.empty()) continue;
    if (line.size() > kMaxUrl) throw invalidField("evidenceUrls." + std::to_string(i), "An evidence link is too long");
    if (!acceptableEvidence(line))
      throw invalidField("evidenceUrls." + std::to_string(i), "Evidence links must be http or https addresses");
    out.push_back(std::move(line));
  }
  return out;
}

RequestInput readRequestBody(const Body& body, OptString& key) {
  body.allowOnly({"projectId", "reason", "message", "approverContactIds", "purchaseOrderReference", "evidenceUrls",
                  "expiresAt", "lines", "idempotencyKey"});
  RequestInput in;
  in.projectId = body.requiredUuid("projectId");
  in.reason = trimmedText(body, "reason", kMaxReason).value_or("");
  in.message = trimmedText(body, "message", kMaxMessage);
  in.purchaseOrderReference = trimmedText(body, "purchaseOrderReference", kMaxReference);
  if (body.has("approverContactIds") && !body.raw()["approverContactIds"].is_null())
    in.approverContactIds = body.uuidList("approverContactIds", kMaxApprovers);
  in.evidenceUrls = evidenceList(body);
  if (const auto at = body.string("expiresAt", 64).value) {
    const auto ms = parseInstant(*at);
    if (!ms) throw body.fail("expiresAt", " must be an ISO 8601 instant");
    in.expiresAt = *ms;
  }
  for (const auto& line : body.objectList("lines", kMaxLines, "At most 100 lines")) {
    line.allowOnly({"poolId", "requestedIncreaseMinor", "forecastMinor"});
    RequestLineInput l;
    l.poolId = line.requiredUuid("poolId");
    l.requestedIncreaseMinor = line.requiredInt("requestedIncreaseMinor", -kMoneyMax, kMoneyMax);
    l.forecastMinor = line.integer("forecastMinor", -kMoneyMax, kMoneyMax).value;
    in.lines.push_back(std::move(l));
  }
  key = body.string("idempotencyKey", kMaxKey).value;
  return in;
}

OptString actionKey(const Ctx& ctx) {
  const Body body = ctx.body(true);
  body.allowOnly({"idempotencyKey"});
  return body.string("idempotencyKey", kMaxKey).value;
}

// ---- building and recording

void recordEvent(Tx& tx, const AuthorisationRequest& r, const std::string& type, const std::string& summary,
                 const OptString& actor, Millis at) {
  tx.authorisation().insertEvent(
      {newUuid(), r.orgId, r.clientId, r.projectId, r.id, "authorisation_request_" + type, summary, actor, at});
}

std::string revisionText(const AuthorisationRequest& r) { return "Revision " + std::to_string(r.revisionNumber); }

std::string approverNames(const AuthorisationRequest& r) {
  std::string names;
  for (const auto& a : r.approvers) names += (names.empty() ? "" : ", ") + a.name;
  return names;
}

std::map<std::string, std::string> scopeNamesOf(Tx& tx, const AuthorisationRequest& r) {
  std::map<std::string, std::string> names;
  for (const auto& s : tx.commercial().scopes(r.orgId, r.projectId)) names[s.id] = s.name;
  return names;
}

json replyJson(Tx& tx, const AuthorisationRequest& r, Millis now) { return requestJson(r, scopeNamesOf(tx, r), now); }

// A new request (draft) from a body, checked against the client's projects,
// pools and contacts; throws the 400 that names the first fault.
AuthorisationRequest buildRequest(Tx& tx, const Ctx& ctx, const Client& client, const RequestInput& in) {
  if (const auto fault = requestInputFault(in, ctx.now)) throw invalidField(fault->field, fault->message);
  const auto project = tx.work().project(client.orgId, in.projectId);
  if (!project || project->clientId != client.id)
    throw invalidField("projectId", "Choose one of this client's projects");
  AuthorisationRequest r;
  r.id = newUuid();
  r.orgId = client.orgId;
  r.clientId = client.id;
  r.projectId = project->id;
  r.reason = in.reason;
  r.message = in.message;
  r.purchaseOrderReference = in.purchaseOrderReference;
  r.evidenceUrls = in.evidenceUrls;
  r.expiresAt = in.expiresAt;
  r.createdBy = ctx.me().user.id;
  r.createdAt = ctx.now;

  const auto pools = projectPoolViews(tx, *project, ctx.me().org.timezone, ctx.now);
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    const auto& l = in.lines[i];
    const auto it = std::find_if(pools.begin(), pools.end(), [&](const PoolView& v) { return v.pool.id == l.poolId; });
    if (it == pools.end() || !it->eligible)
      throw invalidField("lines." + std::to_string(i) + ".poolId",
                         "This is not one of the project's T&M authorisation pools");
    AuthorisationLine line;
    line.id = newUuid();
    line.requestId = r.id;
    line.poolId = it->pool.id;
    line.scopeId = it->pool.scopeId;
    line.currency = it->pool.currency;
    line.currentLimitMinor = it->pool.currentLimitMinor;
    line.feesUsedMinor = it->feesUsedMinor;
    line.requestedIncreaseMinor = l.requestedIncreaseMinor;
    line.proposedLimitMinor = it->pool.currentLimitMinor + l.requestedIncreaseMinor;
    line.forecastMinor = l.forecastMinor;
    line.position = static_cast<std::int64_t>(i);
    r.lines.push_back(std::move(line));
  }
  for (std::size_t i = 0; i < in.approverContactIds.size(); ++i) {
    const auto contact = tx.contacts().find(client.orgId, in.approverContactIds[i]);
    if (!contact || contact->clientId != client.id || !holdsCurrentApproverGrant(*contact, project->id, ctx.now))
      throw invalidField("approverContactIds." + std::to_string(i),
                         "Approvers must be this client's contacts with a current authorisation approver grant on "
                         "the project");
    r.approvers.push_back({newUuid(), r.id, contact->id, contactDisplayName(*contact), contact->email});
  }
  return r;
}

// A request found past its expiry is stored as expired the first time it
// is touched, its links closed and the lapse logged once.
void noteExpiry(Tx& tx, const AuthorisationRequest& r, Millis now) {
  if (effectiveStatus(r, now) != "expired" || r.status == "expired") return;
  if (!tx.authorisation().transition({r.id, {"draft", "sent", "viewed"}, "expired", {}, {}, {}, {}, {}})) return;
  tx.authorisation().closeLinks(r.id, "void", now);
  recordEvent(tx, r, "expired", revisionText(r) + " expired", std::nullopt, now);
}

// ---- the firm's calls

http::Response createRequest(Ctx& ctx) {
  requireWriter(ctx);
  const Body body = ctx.body();
  OptString key;
  const auto in = readRequestBody(body, key);
  http::Response reply;
  ctx.store.write([&](Tx& tx) {
    const auto client = clientOr404(tx, ctx.me().org.id, ctx.param("clientId"));
    reply = idempotent(tx, ctx, key, [&] {
      const auto r = buildRequest(tx, ctx, client, in);
      tx.authorisation().insertRequest(r);
      const auto project = tx.work().project(r.orgId, r.projectId);
      recordEvent(tx, r, "created", revisionText(r) + " drafted for " + project->name, ctx.me().user.name, ctx.now);
      return jsonReply(201, replyJson(tx, r, ctx.now));
    });
  });
  return reply;
}

http::Response reviseRequest(Ctx& ctx) {
  requireWriter(ctx);
  const Body body = ctx.body();
  OptString key;
  const auto in = readRequestBody(body, key);
  http::Response reply;
  ctx.store.write([&](Tx& tx) {
    const auto client = clientOr404(tx, ctx.me().org.id, ctx.param("clientId"));
    reply = idempotent(tx, ctx, key, [&] {
      const auto old = requestOr404(tx, client, ctx.param("requestId"));
      const auto status = effectiveStatus(old, ctx.now);
      if (!actionAllowed(status, RequestAction::Revise))
        throw wrongStatus("Only a request the customer sent back for changes can be revised", status);
      if (in.projectId != old.projectId)
        throw invalidField("projectId", "A revision stays on the project of the request it revises");
      auto r = buildRequest(tx, ctx, client, in);
      r.revisionNumber = old.revisionNumber + 1;
      r.supersedesRequestId = old.id;
      // Guarded by the status it was read in: of two revisions made at
      // once, the second finds nothing to supersede.
      if (!tx.authorisation().transition({old.id, {"changes_requested"}, "superseded", {}, {}, {}, {}, {}}))
        throw wrongStatus("This request was revised or changed meanwhile", "superseded");
      tx.authorisation().insertRequest(r);
      recordEvent(tx, r, "revised", revisionText(r) + " drafted to replace revision " +
                                        std::to_string(old.revisionNumber), ctx.me().user.name, ctx.now);
      return jsonReply(201, replyJson(tx, r, ctx.now));
    });
  });
  return reply;
}

// Sends a draft: one fresh link per designated approver. The links' tokens
// are secrets that are never stored, so unlike other writes a send is not
// replayed from the idempotent replies: a retry with the key of the send
// that succeeded issues new links and voids the earlier ones, and its
// caller gets links that work. Only while no customer has opened one yet:
// a link in use is never voided by a retry.
http::Response sendRequest(Ctx& ctx) {
  requireWriter(ctx);
  const auto key = actionKey(ctx);
  http::Response reply;
  ctx.store.write([&](Tx& tx) {
    const auto client = clientOr404(tx, ctx.me().org.id, ctx.param("clientId"));
    auto r = requestOr404(tx, client, ctx.param("requestId"));
    const auto status = effectiveStatus(r, ctx.now);
    if (status == "expired") {
      noteExpiry(tx, r, ctx.now);
      reply = errorReply(409, "INVALID_STATUS", "This request has expired; prepare a new one");
      return;
    }
    const bool retry = key && r.sendKey == key && status == "sent";
    if (!retry && !actionAllowed(status, RequestAction::Send)) throw wrongStatus("Only a draft can be sent", status);
    if (r.approvers.empty())
      throw conflict("APPROVER_REQUIRED", "Assign a currently authorised customer approver before sending.");
    for (const auto& a : r.approvers) {
      const auto contact = tx.contacts().find(r.orgId, a.contactId);
      if (!contact || contact->clientId != client.id || !holdsCurrentApproverGrant(*contact, r.projectId, ctx.now))
        throw conflict("APPROVER_NOT_AUTHORISED",
                       a.name + " no longer holds a current authorisation approver grant on this project");
    }
    if (retry) {
      // Guarded like any transition: a link opened meanwhile makes the
      // request viewed, and then its links stay.
      if (!tx.authorisation().transition({r.id, {"sent"}, "sent", {}, {}, {}, {}, {}}))
        throw wrongStatus("Only a draft can be sent", "changed meanwhile");
      tx.authorisation().closeLinks(r.id, "void", ctx.now);
    } else {
      if (!tx.authorisation().transition({r.id, {"draft"}, "sent", ctx.now, {}, {}, {}, key}))
        throw wrongStatus("Only a draft can be sent", "changed meanwhile");
      r.status = "sent";
      r.sentAt = ctx.now;
      r.sendKey = key;
    }
    const std::string origin = ctx.config.webOrigin->get();
    json links = json::array();
    for (const auto& a : r.approvers) {
      const std::string token = randomToken();
      tx.authorisation().insertLink({newUuid(), r.orgId, r.id, a.contactId, sha256Hex(token), ctx.now, "active", {}});
      links.push_back({{"identityId", a.contactId},
                       {"name", a.name},
                       {"email", optional(a.email)},
                       {"url", decisionUrl(origin, token)}});
    }
    recordEvent(tx, r, retry ? "links_reissued" : "sent",
                revisionText(r) + (retry ? " links reissued to " : " sent to ") + approverNames(r),
                ctx.me().user.name, ctx.now);
    auto body = replyJson(tx, r, ctx.now);
    body["decisionLinks"] = std::move(links);
    reply = jsonReply(200, body);
  });
  // The links are shown once and must not be kept by any cache on the way.
  reply.set("Cache-Control", "no-store");
  return reply;
}

http::Response withdrawRequest(Ctx& ctx) {
  requireWriter(ctx);
  const auto key = actionKey(ctx);
  http::Response reply;
  ctx.store.write([&](Tx& tx) {
    const auto client = clientOr404(tx, ctx.me().org.id, ctx.param("clientId"));
    reply = idempotent(tx, ctx, key, [&] {
      auto r = requestOr404(tx, client, ctx.param("requestId"));
      const auto status = effectiveStatus(r, ctx.now);
      if (status == "expired") {
        noteExpiry(tx, r, ctx.now);
        return errorReply(409, "INVALID_STATUS", "This request has expired; its links already stopped working");
      }
      if (!actionAllowed(status, RequestAction::Withdraw))
        throw wrongStatus("Only a draft, sent or viewed request can be withdrawn", status);
      if (!tx.authorisation().transition({r.id, {"draft", "sent", "viewed"}, "withdrawn", {}, {}, {}, {}, {}}))
        throw wrongStatus("The request changed meanwhile", status);
      tx.authorisation().closeLinks(r.id, "void", ctx.now);
      r.status = "withdrawn";
      recordEvent(tx, r, "withdrawn", revisionText(r) + " withdrawn", ctx.me().user.name, ctx.now);
      return jsonReply(200, replyJson(tx, r, ctx.now));
    });
  });
  return reply;
}

// ---- the customer's calls

struct OpenedLink {
  DecisionLink link;
  AuthorisationRequest request;
  Client client;
  Project project;
  AuthorisationApprover approver;
  std::string status;               // effective
  std::optional<std::string> gone;  // why the link no longer works
};

// The link a token names, with everything its page shows. Unknown tokens
// (and links of organisations whose clients pages are switched off) are
// not found.
OpenedLink openLink(Tx& tx, const std::string& token, Millis now) {
  auto link = tx.authorisation().linkByTokenHash(sha256Hex(token));
  if (!link || !featureInEffect(tx, link->orgId, "clients")) throw notFound("Authorisation link");
  auto request = tx.authorisation().request(link->orgId, link->requestId);
  if (!request) throw notFound("Authorisation link");
  auto client = tx.clients().find(link->orgId, request->clientId);
  auto project = tx.work().project(link->orgId, request->projectId);
  if (!client || !project) throw notFound("Authorisation link");
  OpenedLink o{*link, *request, *client, *project, {}, effectiveStatus(*request, now), std::nullopt};
  bool listed = false;
  for (const auto& a : request->approvers)
    if (a.contactId == link->approverContactId) o.approver = a, listed = true;
  const auto contact = tx.contacts().find(link->orgId, link->approverContactId);
  const bool authorised = listed && contact && contact->clientId == client->id &&
                          holdsCurrentApproverGrant(*contact, project->id, now);
  o.gone = linkRefusal(o.link, o.status, authorised);
  return o;
}

json publicJson(Tx& tx, const OpenedLink& o, Millis now) {
  const auto names = scopeNamesOf(tx, o.request);
  json lines = json::array();
  for (const auto& l : o.request.lines) {
    const auto name = names.find(l.scopeId);
    lines.push_back({{"scopeId", l.scopeId},
                     {"scopeName", name == names.end() ? json(nullptr) : json(name->second)},
                     {"currency", l.currency},
                     {"currentLimitMinor", l.currentLimitMinor},
                     {"requestedIncreaseMinor", l.requestedIncreaseMinor},
                     {"proposedLimitMinor", l.proposedLimitMinor},
                     {"feesUsedMinor", l.feesUsedMinor}});
  }
  // The reason is written for the firm: the customer sees it only when the
  // request carries no message for them.
  return {{"clientName", o.client.name},
          {"projectName", o.project.name},
          {"title", "Authorisation increase · revision " + std::to_string(o.request.revisionNumber)},
          {"message", optional(o.request.message)},
          {"reason", o.request.message ? json(nullptr) : json(o.request.reason)},
          {"approverName", o.approver.name},
          {"approverEmail", optional(o.approver.email)},
          {"status", effectiveStatus(o.request, now)},
          {"expiresAt", instantOrNull(expiryOf(o.request))},
          {"lines", std::move(lines)}};
}

http::Response goneReply(const std::string& message) { return errorReply(410, "LINK_GONE", message); }

const char* const kAlreadyDecided = "A decision has already been recorded for this authorisation request.";

bool isDecided(const std::string& status) {
  return status == "approved" || status == "declined" || status == "changes_requested";
}

// What stops an approval from raising the request's pools now, as the 409
// to answer: every pool must still exist, still be one the request builder
// offers (its scope still time and materials on its own), and be in the
// currency of the line, which must also be the project's currency now.
std::optional<ApiError> approvalBlocker(Tx& tx, const OpenedLink& o, Millis now) {
  // Whether a pool is eligible does not depend on the day's zone.
  const auto views = projectPoolViews(tx, o.project, "UTC", now);
  for (const auto& l : o.request.lines) {
    const auto it = std::find_if(views.begin(), views.end(), [&](const PoolView& v) { return v.pool.id == l.poolId; });
    if (it == views.end())
      return conflict("POOL_MISSING",
                      "A fee limit this request would raise no longer exists, so it can no longer be approved. Ask "
                      "for a new request.");
    if (!it->eligible)
      return conflict("POOL_NOT_TIME_AND_MATERIALS",
                      "Part of the project this request covers is no longer billed on time and materials, so it can "
                      "no longer be approved. Ask for a new request.");
    if (it->pool.currency != l.currency || o.project.effectiveCurrency != l.currency)
      return conflict("CURRENCY_CHANGED",
                      "The project's currency changed after this request was made, so it can no longer be "
                      "approved. Ask for a new request.");
  }
  return std::nullopt;
}

http::Response publicRead(Ctx& ctx) {
  http::Response reply;
  ctx.store.write([&](Tx& tx) {
    auto o = openLink(tx, ctx.param("token"), ctx.now);
    if (o.gone) {
      noteExpiry(tx, o.request, ctx.now);
      reply = goneReply(*o.gone);
      return;
    }
    // The first read by any approver marks the request viewed.
    if (o.request.status == "sent" &&
        tx.authorisation().transition({o.request.id, {"sent"}, "viewed", {}, ctx.now, {}, {}, {}})) {
      o.request.status = "viewed";
      o.request.viewedAt = ctx.now;
      recordEvent(tx, o.request, "viewed", revisionText(o.request) + " opened by " + o.approver.name,
                  o.approver.name, ctx.now);
    }
    reply = jsonReply(200, publicJson(tx, o, ctx.now));
  });
  return reply;
}

http::Response publicDecision(Ctx& ctx) {
  const Body body = ctx.body();
  body.allowOnly({"action", "declarationAccepted", "reason"});
  const auto action = body.requiredEnum("action", {"approve", "request-changes", "decline"});
  const auto declaration = body.boolean("declarationAccepted");
  if (!declaration.value || !*declaration.value)
    throw invalidField("declarationAccepted", "Confirm the declaration before recording a decision");
  const auto reason = trimmedText(body, "reason", kMaxReason);
  if (action != "approve" && !reason)
    throw invalidField("reason", "A reason is required when declining or requesting changes");
  const auto outcome = *decisionOutcome(action);
  http::Response reply;
  ctx.store.write([&](Tx& tx) {
    auto o = openLink(tx, ctx.param("token"), ctx.now);
    if (o.gone) {
      // Another approver's decision came first: this link was closed by it,
      // not used, so the caller lost a race rather than holding a dead link.
      if (isDecided(o.status) && o.link.state != "used") throw conflict("ALREADY_DECIDED", kAlreadyDecided);
      noteExpiry(tx, o.request, ctx.now);
      reply = goneReply(*o.gone);
      return;
    }
    if (!actionAllowed(o.status, decisionAction(action)))
      throw wrongStatus("This request is not waiting for a decision", o.status);
    // Amounts are never added across currencies, nor to a pool the terms
    // no longer call for; nothing is recorded and the customer may still
    // decline.
    if (outcome == "approved")
      if (auto blocker = approvalBlocker(tx, o, ctx.now)) throw *blocker;
    // Only the first of two decisions made at once finds the request still
    // waiting; the other changes nothing.
    if (!tx.authorisation().transition({o.request.id, {"sent", "viewed"}, outcome, {}, {}, ctx.now, reason, {}}))
      throw conflict("ALREADY_DECIDED", kAlreadyDecided);
    tx.authorisation().closeLink(o.link.id, "used", ctx.now);
    tx.authorisation().closeLinks(o.request.id, "void", ctx.now);
    if (outcome == "approved")
      for (const auto& l : o.request.lines)
        tx.authorisation().raisePoolLimit(l.poolId, l.requestedIncreaseMinor, ctx.now);
    o.request.status = outcome;
    o.request.decidedAt = ctx.now;
    o.request.decisionReason = reason;
    const auto rev = revisionText(o.request);
    const std::string summary = outcome == "approved"   ? rev + " approved by " + o.approver.name
                                : outcome == "declined" ? rev + " declined by " + o.approver.name
                                                        : o.approver.name + " requested changes to revision " +
                                                              std::to_string(o.request.revisionNumber);
    recordEvent(tx, o.request, outcome, summary, o.approver.name, ctx.now);
    reply = jsonReply(200, publicJson(tx, o, ctx.now));
  });
  return reply;
}

// The customer's pages carry the request and its amounts behind a secret
// link: no answer of theirs, refusals included, may be kept by a cache.
template <http::Response (*Handler)(Ctx&)>
http::Response uncached(Ctx& ctx) {
  http::Response reply;
  try {
    reply = Handler(ctx);
  } catch (const ApiError& e) {
    reply = errorReply(e.status(), e.code(), e.what(), e.path());
  }
  reply.set("Cache-Control", "no-store");
  return reply;
}

}  // namespace

void addAuthorisationRoutes(RouteTable& t) {
  t.add("POST", "/clients/:clientId/authorisation-requests", Access::Signed, createRequest);
  t.add("POST", "/clients/:clientId/authorisation-requests/:requestId/revisions", Access::Signed, reviseRequest);
  t.add("POST", "/clients/:clientId/authorisation-requests/:requestId/send", Access::Signed, sendRequest);
  t.add("POST", "/clients/:clientId/authorisation-requests/:requestId/withdraw", Access::Signed, withdrawRequest);
  t.add("GET", "/clients/customer-authorisations/:token", Access::Public, uncached<publicRead>);
  t.add("POST", "/clients/customer-authorisations/:token/decision", Access::Public, uncached<publicDecision>);
}

}  // namespace velmora::api
