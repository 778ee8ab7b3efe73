// Seeds a benchmark database through the Service's own storage code, so that
// SQLite and PostgreSQL hold the same data: the demo workspace, PEOPLE more
// members (bench0@demo.velmora.test, ...; one per connection of the timer
// run) and ENTRIES time entries spread over everyone and the last two years.
// With --clients and --projects the entries are dealt over that many more
// clients (each with a primary contact, currencies in turn) and projects
// instead of the demo's Website redesign; every tenth entry is non-billable
// and every fourth one invoiced, so the client summary has work to leave out.
// Prints the ids of the project and task the entries and timers use.
//   velmora-bench-seed --db TARGET [--people N] [--entries N] [--clients N --projects N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/seed.h"
#include "storage/store.h"
#include "storage/work/work_repo.h"
#include "util/crypto.h"
#include "util/dates.h"

namespace {

constexpr int kDays = 730;
constexpr int kBatch = 10000;  // entries per transaction

template <typename T>
const T* named(const std::vector<T>& list, const std::string& name) {
  for (const auto& item : list)
    if (item.name == name) return &item;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  std::string target;
  long people = 64;
  long entries = 100000;
  long clients = 0;
  long projectCount = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--db") target = argv[i + 1];
    else if (flag == "--people") people = std::atol(argv[i + 1]);
    else if (flag == "--entries") entries = std::atol(argv[i + 1]);
    else if (flag == "--clients") clients = std::atol(argv[i + 1]);
    else if (flag == "--projects") projectCount = std::atol(argv[i + 1]);
    else target.clear(), i = argc;
  }
  if (target.empty() || people < 0 || entries < 0 || clients < 0 || projectCount < 0 ||
      (clients > 0) != (projectCount > 0)) {
    std::cerr << "usage: velmora-bench-seed --db TARGET [--people N] [--entries N] [--clients N --projects N]\n";
    return 2;
  }
  try {
    initCrypto();
    const auto store = openStore(target, 1);
    const Millis now = systemNowMillis();
    if (!seedDemoWorkspace(*store, now)) {
      std::cerr << "velmora-bench-seed: the database is not empty\n";
      return 1;
    }

    std::string orgId, projectId, taskId;
    std::vector<std::string> spread;  // the projects the entries are dealt over
    std::vector<std::string> everyone;  // by e-mail, as the entries are dealt out
    store->write([&](Tx& tx) {
      for (const auto& p : tx.people().people()) orgId = p.membership.orgId;
      for (long i = 0; i < people; ++i) {
        User u;
        u.id = newUuid();
        u.email = "bench" + std::to_string(i) + "@demo.velmora.test";
        u.name = "Bench person " + std::to_string(i);
        tx.people().insertUser(u);
        Membership m;
        m.orgId = orgId;
        m.userId = u.id;
        m.role = "member";
        m.accessToAllFutureProjects = true;
        tx.people().insertMembership(m);
      }
      auto listed = tx.people().people();
      std::sort(listed.begin(), listed.end(), [](const Person& a, const Person& b) { return a.user.email < b.user.email; });
      for (const auto& p : listed) everyone.push_back(p.user.id);
      const auto projects = tx.work().projects(ProjectFilter{orgId, "all", std::nullopt});
      const auto tasks = tx.work().tasks(orgId, "all");
      const auto* project = named(projects, "Website redesign");
      const auto* task = named(tasks, "Client meeting");
      if (!project || !task) throw std::runtime_error("the demo workspace has no Website redesign / Client meeting");
      projectId = project->id;
      taskId = task->id;
      static const char* const kCurrencies[] = {"USD", "EUR", "GBP"};
      std::vector<std::string> clientIds;
      for (long c = 0; c < clients; ++c) {
        const std::string n = std::to_string(c);
        Client client{newUuid(), orgId, "Bench client " + n, kCurrencies[c % 3]};
        tx.clients().insert(client);
        clientIds.push_back(client.id);
        Contact contact;
        contact.id = newUuid();
        contact.orgId = orgId;
        contact.clientId = client.id;
        contact.firstName = "Contact";
        contact.lastName = n;
        contact.email = "contact" + n + "@client" + n + ".test";
        contact.isPrimary = true;
        contact.commercialRoles = {"billing"};
        contact.createdAt = contact.updatedAt = now;
        tx.contacts().insert(contact);
      }
      for (long j = 0; j < projectCount; ++j) {
        Project p;
        p.id = newUuid();
        p.orgId = orgId;
        p.clientId = clientIds[static_cast<std::size_t>(j % clients)];
        p.name = "Bench project " + std::to_string(j);
        p.code = "BP-" + std::to_string(j);
        p.hourlyRateMinor = 10000 + (j % 5) * 2500;
        tx.work().insertProject(p);
        spread.push_back(p.id);
      }
    });
    if (spread.empty()) spread.push_back(projectId);

    const DayNumber today = utcDayOf(now);
    for (long first = 0; first < entries; first += kBatch) {
      store->write([&](Tx& tx) {
        for (long i = first; i < std::min(entries, first + kBatch); ++i) {
          TimeEntry e;
          e.id = newUuid();
          e.orgId = orgId;
          e.userId = everyone[static_cast<std::size_t>(i) % everyone.size()];
          e.projectId = spread[static_cast<std::size_t>(i) % spread.size()];
          e.taskId = taskId;
          e.spentDate = formatDate(today - (i / static_cast<long>(everyone.size())) % kDays);
          e.hoursSeconds = 1800 + (i % 8) * 900;
          e.notes = "Bench entry " + std::to_string(i);
          if (spread.size() > 1) {
            e.billable = i % 10 != 0;
            if (i % 4 == 0) e.invoiceId = "bench-invoice-" + std::to_string(i / 1000);
          }
          e.createdAt = e.updatedAt = now;
          tx.time().insertEntry(e);
        }
      });
    }
    std::printf("%s %s\n", projectId.c_str(), taskId.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmora-bench-seed: " << e.what() << '\n';
    return 1;
  }
}
