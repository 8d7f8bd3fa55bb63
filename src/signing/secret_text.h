#pragma once

#include <string>

namespace velmaret {

// A password or other secret: its bytes are wiped when it goes, and it is never copied.
class TSecretText {
 public:
  TSecretText();
  // Takes the text and wipes the string it came in.
  explicit TSecretText(std::string&& text);
  TSecretText(TSecretText&& other) noexcept;
  TSecretText& operator=(TSecretText&& other) noexcept;
  TSecretText(const TSecretText&) = delete;
  TSecretText& operator=(const TSecretText&) = delete;
  ~TSecretText() { Wipe(); }

  const std::string& Text() const { return text_; }
  // Appends one byte (as a prompt reads them), without copies of the text left behind.
  void Append(char c);
  void Wipe();

 private:
  std::string text_;
};

}  // namespace velmaret
