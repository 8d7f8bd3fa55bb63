#include "signing/secret_text.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace velmaret {

// The text is always on the heap, never in the string's own small buffer, so that a move hands
// over the buffer and leaves no copy of the bytes behind.
constexpr size_t kReserved = 64;

TSecretText::TSecretText() { text_.reserve(kReserved); }

TSecretText::TSecretText(std::string&& text) {
  text_.reserve(std::max(kReserved, text.size()));
  text_.assign(text);
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

TSecretText::TSecretText(TSecretText&& other) noexcept {
  text_.reserve(kReserved);
  text_.swap(other.text_);
}

TSecretText& TSecretText::operator=(TSecretText&& other) noexcept {
  if (this != &other) {
    Wipe();
    text_.swap(other.text_);
  }
  return *this;
}

void TSecretText::Append(char c) {
  if (text_.size() == text_.capacity()) {
    // Grows by hand, so that the old buffer is wiped and not left to the allocator as it was.
    std::string bigger;
    bigger.reserve(text_.capacity() * 2 + 32);
    bigger = text_;
    Wipe();
    text_.swap(bigger);
  }
  text_ += c;
}

void TSecretText::Wipe() {
  if (!text_.empty()) OPENSSL_cleanse(text_.data(), text_.size());
  text_.clear();
}

}  // namespace velmaret
