/*
 * Rewrites a suite's descriptor for a given base address: the first MIDlet-Jar-URL line gives way
 * to the served lines, and the rest of the text stays as it is.
 */
#include "serve/served_descriptor.h"

#include "serve/url_path.h"

namespace velmaret {

std::string ServedDescriptor(const TServedSuite& suite, const std::string& base) {
  const std::string path = EncodePath(suite.relativePath);
  std::string lines = "MIDlet-Jar-URL: " + base + "/" + path + "\r\n";
  if (!suite.isSigned && !suite.hasNotify)
    lines += "MIDlet-Install-Notify: " + base + "/" + kInstallReportPath + path + "\r\n";

  const std::string& text = suite.descriptor;
  static const std::string kUrl = "MIDlet-Jar-URL:";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(start, kUrl.size(), kUrl) == 0)
      return text.substr(0, start) + lines + text.substr(end);
    start = end;
  }
  // Without a MIDlet-Jar-URL line, the new lines go in front of the whole text.
  return lines + text;
}

}  // namespace velmaret
