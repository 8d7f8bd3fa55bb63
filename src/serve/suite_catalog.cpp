#include "serve/suite_catalog.h"

#include <sys/stat.h>

#include "descriptor/create_jad.h"
#include "platform/exception.h"

namespace velmaret {

namespace {

// What tells that a file has changed: its identity, size and times; "-" when it is missing.
std::string FileStamp(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "-";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
}

}  // namespace

std::vector<std::shared_ptr<const TServedSuite>> TSuiteCatalog::List() {
  std::vector<std::shared_ptr<const TServedSuite>> suites;
  for (const std::string& relative : tree_.Jars())
    if (auto suite = Suite(relative)) suites.push_back(std::move(suite));
  return suites;
}

std::shared_ptr<const TServedSuite> TSuiteCatalog::Suite(const std::string& relativePath) {
  std::optional<std::string> jar = tree_.JarFile(relativePath);
  if (!jar) return nullptr;
  const std::string stamp = FileStamp(*jar) + " " + FileStamp(DescriptorPath(*jar));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto at = entries_.find(relativePath);
    if (at != entries_.end() && at->second.stamp == stamp) return at->second.suite;
  }
  // Described outside the lock: a large JAR holds up no other suite.
  std::shared_ptr<const TServedSuite> suite;
  try {
    suite = std::make_shared<const TServedSuite>(DescribeSuite(*jar, relativePath));
  } catch (const Exception& e) {
    // No temporary folder: said, and tried again next time.
    TServedSuite failed;
    failed.relativePath = relativePath;
    failed.problem = e.Message();
    return std::make_shared<const TServedSuite>(std::move(failed));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  entries_[relativePath] = {stamp, suite};
  return suite;
}

}  // namespace velmaret
