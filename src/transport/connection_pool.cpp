#include "transport/connection_pool.h"

#include <utility>
#include <vector>

#include "transport/curl_library.h"

namespace qc {
namespace {

// Connections one holder keeps open at most: info runs four requests at once, and each task
// gives its holder back with one connection in it.
constexpr long kKeptPerHolder = 4;

}  // namespace

CURLM* NewConnectionHolder() {
  Result<const CurlLibrary*> curl = LoadCurlLibrary();
  if (!curl.ok()) return nullptr;
  CURLM* holder = curl.value->multi_init();
  if (holder && curl.value->multi_setopt(holder, CURLMOPT_MAXCONNECTS, kKeptPerHolder) != CURLM_OK) {
    curl.value->multi_cleanup(holder);
    return nullptr;
  }
  return holder;
}

void AbandonTransfer(CURLM* holder, CURL* easy) {
  // Held here for the rest of the process: reachable, so not a leak, and never touched again.
  static std::mutex mutex;
  static auto* abandoned = new std::vector<std::pair<CURLM*, CURL*>>;
  std::lock_guard<std::mutex> lock(mutex);
  abandoned->emplace_back(holder, easy);
}

void CloseConnectionHolder(CURLM* holder) {
  if (holder) LoadCurlLibrary().value->multi_cleanup(holder);
}

ConnectionPool::~ConnectionPool() {
  for (auto& [key, holder] : idle_) CloseConnectionHolder(holder);
}

CURLM* ConnectionPool::Take(const std::string& key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = idle_.find(key);
    if (it != idle_.end()) {
      CURLM* holder = it->second;
      idle_.erase(it);
      return holder;
    }
  }
  return NewConnectionHolder();
}

void ConnectionPool::Give(const std::string& key, CURLM* holder) {
  if (!holder) return;
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.emplace(key, holder);
}

}  // namespace qc
