#include "descriptor/descriptor_rules.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace velmaret {

namespace {

constexpr std::string_view kJarSize = "MIDlet-Jar-Size:";
constexpr std::string_view kJarUrl = "MIDlet-Jar-URL:";
constexpr std::string_view kSectionStart = "Name:";

// Whether more bytes could still make text begin with start.
bool MayBecome(std::string_view text, std::string_view start) {
  return text.size() < start.size() && start.substr(0, text.size()) == text;
}

}  // namespace

void TDescriptorRules::LineBytes(const char* data, size_t size) {
  if (size == 0) return;
  if (atLineStart_) {
    atLineStart_ = false;
    if (open_ && !empty_ && data[0] == ' ') {
      ++data;  // a continuation: the line end before it is dropped, and its one space
      --size;
    } else {
      if (open_) EndJoinedLine();
      StartJoinedLine();
    }
  }
  AppendToJoinedLine(data, size);
}

void TDescriptorRules::LineEnd() {
  if (atLineStart_) {
    // An empty line: it ends the line before it, and nothing continues it.
    if (open_) EndJoinedLine();
    StartJoinedLine();
    EndJoinedLine();
  }
  // Otherwise the joined line stays open until the next line shows whether it continues.
  atLineStart_ = true;
}

void TDescriptorRules::TextEnd() {
  if (open_) EndJoinedLine();
}

void TDescriptorRules::StartJoinedLine() {
  open_ = true;
  empty_ = true;
  headSize_ = 0;
  fate_ = inSection_ ? TFate::Drop : TFate::Undecided;
}

void TDescriptorRules::AppendToJoinedLine(const char* data, size_t size) {
  if (size == 0) return;
  empty_ = false;
  // Most lines show at their first byte that no rule applies to them.
  if (fate_ == TFate::Undecided && headSize_ == 0 && data[0] != kJarSize[0] &&
      !(afterEmpty_ && data[0] == kSectionStart[0]))
    fate_ = TFate::Keep;
  if (fate_ == TFate::Undecided) {
    size_t take = std::min(size, kHeadSize - headSize_);
    std::memcpy(head_ + headSize_, data, take);
    headSize_ += take;
    data += take;
    size -= take;
    Decide(false);
    if (fate_ == TFate::Keep) out_.Write(head_, headSize_);
  }
  if (fate_ == TFate::Keep && size > 0) out_.Write(data, size);
}

void TDescriptorRules::EndJoinedLine() {
  open_ = false;
  if (empty_) {
    // An empty line ending a section goes with it; any other is kept.
    if (inSection_)
      inSection_ = false;
    else
      out_.Write("\r\n", 2);
    afterEmpty_ = true;
    return;
  }
  if (fate_ == TFate::Undecided) {
    Decide(true);
    if (fate_ == TFate::Keep) out_.Write(head_, headSize_);
  }
  if (fate_ == TFate::Keep) out_.Write("\r\n", 2);
  afterEmpty_ = false;
}

void TDescriptorRules::Decide(bool complete) {
  std::string_view head(head_, headSize_);
  if (head.starts_with(kJarSize) || head.starts_with(kJarUrl)) {
    fate_ = TFate::Drop;
  } else if (afterEmpty_ && head.starts_with(kSectionStart)) {
    fate_ = TFate::Drop;
    inSection_ = true;
  } else if (complete || !(MayBecome(head, kJarSize) || MayBecome(head, kJarUrl) ||
                           (afterEmpty_ && MayBecome(head, kSectionStart)))) {
    fate_ = TFate::Keep;
  }
}

}  // namespace velmaret
