/*
 * Computes from a whole manifest the descriptor text that tests expect. LinesByLineRules splits
 * the text, JoinedLines folds continuation lines on top of that, and the two output functions
 * write the result with CR LF. FeaturesOf walks the same lines, so its flags follow the rules that
 * ByDescriptorRules applies.
 */
#include "support/descriptor_model.h"

namespace velmaret::test {

namespace {

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The lines by the line rules with continuation lines joined to the line before them.
std::vector<std::string> JoinedLines(const std::string& manifest) {
  std::vector<std::string> joined;
  // "MIDlet-Name: Lo" followed by " ng" becomes "MIDlet-Name: Long": one space is dropped. After
  // an empty line, or at the start, a line with a leading space stands alone.
  for (const std::string& line : LinesByLineRules(manifest)) {
    if (!joined.empty() && !joined.back().empty() && StartsWith(line, " "))
      joined.back() += line.substr(1);
    else
      joined.push_back(line);
  }
  return joined;
}

bool IsOwnJarAttribute(const std::string& line) {
  return StartsWith(line, "MIDlet-Jar-Size:") || StartsWith(line, "MIDlet-Jar-URL:");
}

}  // namespace

std::vector<std::string> LinesByLineRules(const std::string& m) {
  std::vector<std::string> lines;
  size_t i = 0;
  // Ctrl-Z at the start of a line ends the whole text; further on it only cuts its line, so "ab",
  // Ctrl-Z, "cd", LF, "ef" gives "ab" and "ef".
  while (i < m.size() && m[i] != '\x1a') {
    std::string line;
    for (; i < m.size() && m[i] != '\n'; ++i) {
      if (m[i] == '\x1a') {
        i = m.find('\n', i);
        if (i == std::string::npos) i = m.size();
        break;
      }
      if (m[i] != '\r') line += m[i];
    }
    // Steps over the LF; a final LF therefore adds no empty line.
    if (i < m.size()) ++i;
    lines.push_back(line);
  }
  return lines;
}

std::string ByLineRules(const std::string& manifest) {
  std::string out;
  for (const std::string& line : LinesByLineRules(manifest)) out += line + "\r\n";
  return out;
}

std::string ByDescriptorRules(const std::string& manifest) {
  std::string out;
  // A section starts only at a Name: line right after an empty line and runs to the next empty
  // line. The empty line before it is written, the one that ends it is not.
  bool afterEmpty = false, inSection = false;
  for (const std::string& line : JoinedLines(manifest)) {
    if (line.empty()) {
      if (!inSection) out += "\r\n";
      inSection = false;
      afterEmpty = true;
      continue;
    }
    if (afterEmpty && StartsWith(line, "Name:")) inSection = true;
    afterEmpty = false;
    if (!inSection && !IsOwnJarAttribute(line)) out += line + "\r\n";
  }
  return out;
}

DescriptorFeatures FeaturesOf(const std::string& manifest) {
  DescriptorFeatures f;
  std::vector<std::string> lines = LinesByLineRules(manifest);
  for (size_t i = 1; i < lines.size(); ++i)
    if (!lines[i - 1].empty() && StartsWith(lines[i], " ")) f.continuationLines = true;
  // Joined lines are needed here because an attribute name may itself be split, as in
  // "MIDlet-Jar-U" and " RL: x".
  std::vector<std::string> joined = JoinedLines(manifest);
  for (size_t i = 0; i < joined.size(); ++i) {
    if (i > 0 && joined[i - 1].empty() && StartsWith(joined[i], "Name:")) f.perEntrySections = true;
    if (IsOwnJarAttribute(joined[i])) f.ownJarSizeOrUrl = true;
  }
  return f;
}

}  // namespace velmaret::test
