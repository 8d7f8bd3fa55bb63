/*
 * Builds the index page as one string, and picks its content type from the Accept header. Suite
 * names, versions, vendors, paths and problems go through XmlText on their way into the markup,
 * because one stray "&" or bad byte would make an XML parser reject the whole page.
 */
#include "serve/index_page.h"

#include "descriptor/utf8_check.h"
#include "serve/url_path.h"

namespace velmaret {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Rounds to the nearest KB: 1535 bytes gives "1 KB" and 1536 gives "2 KB".
std::string SizeText(int64_t size) {
  if (size < 1024) return std::to_string(size) + " bytes";
  return std::to_string((size + 512) / 1024) + " KB";
}

std::string Title(const TServedSuite& suite) {
  std::string title = suite.name.empty() ? suite.relativePath : suite.name;
  if (!suite.version.empty()) title += " " + suite.version;
  return title;
}

}  // namespace

// Works in runs of valid UTF-8. InvalidUtf8At gives the place of the next bad byte or npos; the
// run before it is escaped, the bad byte becomes one U+FFFD, and the search goes on behind it.
std::string XmlText(const std::string& text) {
  std::string out;
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t bad = InvalidUtf8At(rest);
    for (char c : rest.substr(0, bad)) {
      auto u = static_cast<unsigned char>(c);
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          // Only a tab survives among the control characters, so a line break also turns into
          // U+FFFD. Bytes from 0x80 up belong to checked UTF-8 sequences and pass unchanged.
          if ((u < 0x20 && c != '\t') || u == 0x7F)
            out += kReplacement;
          else
            out += c;
      }
    }
    if (bad == std::string_view::npos) break;
    out += kReplacement;
    rest.remove_prefix(bad + 1);
  }
  return out;
}

std::string IndexPage(const std::vector<std::shared_ptr<const TServedSuite>>& suites) {
  std::string page =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
      "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
      "<head><title>MIDlet suites</title></head>\n"
      "<body>\n"
      "<h1>MIDlet suites</h1>\n";
  if (suites.empty()) return page + "<p>There are no suites here.</p>\n</body>\n</html>\n";
  page += "<p>Choose a suite to install it.</p>\n<ul>\n";
  for (const auto& suite : suites) {
    std::string details = suite->vendor.empty() ? "" : XmlText(suite->vendor) + ", ";
    details += SizeText(suite->size);
    if (suite->problem.empty()) {
      std::string jad = EncodePath(suite->relativePath);
      // The last four bytes, the length of ".jar", make way for ".jad", so the link leads to the
      // descriptor and not to the JAR.
      jad = jad.substr(0, jad.size() - 4) + ".jad";
      page += "<li><a href=\"" + XmlText(jad) + "\">" + XmlText(Title(*suite)) + "</a><br/>" +
              details + "</li>\n";
    } else {
      // A suite without a name is known by its path alone.
      std::string path = XmlText(suite->relativePath);
      page += "<li>" + (suite->name.empty() ? path : XmlText(Title(*suite)) + " (" + path + ")") +
              "<br/>" + details + "<br/>will not install: " + XmlText(suite->problem) + "</li>\n";
    }
  }
  return page + "</ul>\n</body>\n</html>\n";
}

std::string IndexContentType(const std::string& accept) {
  // The WAP type is looked for first, so a browser that lists both types gets that one.
  if (accept.find("application/vnd.wap.xhtml+xml") != std::string::npos)
    return "application/vnd.wap.xhtml+xml; charset=utf-8";
  if (accept.find("application/xhtml+xml") != std::string::npos)
    return "application/xhtml+xml; charset=utf-8";
  return "text/html; charset=utf-8";
}

}  // namespace velmaret
