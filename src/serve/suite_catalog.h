#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "serve/served_suite.h"
#include "serve/served_tree.h"

namespace velmaret {

// The suites below the served folder, each described once and again only when its JAR or the
// descriptor beside it has changed. Safe to use from several threads.
class TSuiteCatalog {
 public:
  explicit TSuiteCatalog(const TServedTree& tree) : tree_(tree) {}

  // Every served suite, in the order jad takes them.
  std::vector<std::shared_ptr<const TServedSuite>> List();
  // The suite of a served JAR given by its relative path; null when that is no served JAR.
  std::shared_ptr<const TServedSuite> Suite(const std::string& relativePath);

 private:
  struct TEntry {
    std::string stamp;
    std::shared_ptr<const TServedSuite> suite;
  };

  const TServedTree& tree_;
  std::mutex mutex_;
  std::map<std::string, TEntry> entries_;
};

}  // namespace velmaret
