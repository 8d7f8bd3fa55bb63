/*
 * Wraps OpenSSL's base64 block functions so that callers get strings of the exact length, without
 * the terminator or padding bytes those functions write.
 */
#include "signing/base64_text.h"

#include <openssl/evp.h>

namespace velmaret {

std::string Base64Encode(std::string_view bytes) {
  // Each group of up to 3 bytes takes 4 characters, and EVP_EncodeBlock adds a NUL: 4 bytes need 8
  // + 1, cut to 8 below.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
  if (clean.empty() || clean.size() % 4 != 0) return std::nullopt;
  std::string out(clean.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(clean.data()),
                          static_cast<int>(clean.size()));
  if (n < 0) return std::nullopt;
  // The block decoder counts the padding as zero bytes.
  size_t padding = clean.ends_with("==") ? 2 : clean.ends_with("=") ? 1 : 0;
  // For "TQ==" n is 3 and padding 2, which leaves the single byte "M".
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace velmaret
