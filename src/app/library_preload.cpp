#include "app/library_preload.h"

#include <system_error>

#include "service/service_client.h"

namespace qc {

LibraryPreload::LibraryPreload() {
  try {
    thread_ = std::thread([] { PreloadHttpsLibraries(); });
  } catch (const std::system_error&) {
    // No thread: the libraries load with the first request instead.
  }
}

LibraryPreload::~LibraryPreload() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace qc
