// Timer start/stop pairs from many keep-alive connections at once, one person
// per connection (a person has one timer). With several ports (one per
// Service process on a shared database) the connections are dealt out among
// them in turn. Prints requests per second, p50 and p99 latency in
// milliseconds, the number of failed requests and the number of requests.
//   timer_pairs PORT[,PORT...] SECONDS TOKENS_FILE PROJECT_ID TASK_ID DATE
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: timer_pairs PORT[,PORT...] SECONDS TOKENS_FILE PROJECT_ID TASK_ID DATE\n");
    return 2;
  }
  std::vector<int> ports;
  for (std::string list = argv[1]; !list.empty();) {
    const auto comma = list.find(',');
    ports.push_back(std::stoi(list.substr(0, comma)));
    list = comma == std::string::npos ? "" : list.substr(comma + 1);
  }
  const int seconds = std::stoi(argv[2]);
  std::vector<std::string> tokens;
  std::ifstream in(argv[3]);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) tokens.push_back(line);
  const std::string start = std::string(R"({"project_id":")") + argv[4] + R"(","task_id":")" + argv[5] +
                            R"(","spent_date":")" + argv[6] + R"(","notes":null})";

  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  std::atomic<long> failures{0};
  std::mutex lock;
  std::vector<double> latencies;
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    workers.emplace_back([&, token = tokens[i], port = ports[i % ports.size()]] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);  // headers and body go out as separate writes
      const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
      std::vector<double> mine;
      const auto timed = [&](const char* path, const std::string& body) {
        const auto t0 = Clock::now();
        auto r = c.Post(path, auth, body, "application/json");
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!r || r->status >= 300) {
          if (failures++ == 0)  // the first failure says what went wrong
            std::fprintf(stderr, "timer_pairs: %s %s\n", path,
                         r ? (std::to_string(r->status) + " " + r->body).c_str() : httplib::to_string(r.error()).c_str());
        }
      };
      while (Clock::now() < until) {
        timed("/api/time-entries/timer/start", start);
        timed("/api/time-entries/timer/stop", "{}");
      }
      std::lock_guard g(lock);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (auto& w : workers) w.join();
  std::sort(latencies.begin(), latencies.end());
  const auto pct = [&](double p) {
    return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * static_cast<double>(latencies.size())))];
  };
  std::printf("%.1f %.2f %.2f %ld %zu\n", static_cast<double>(latencies.size()) / seconds, pct(0.50), pct(0.99),
              failures.load(), latencies.size());
  return 0;
}
