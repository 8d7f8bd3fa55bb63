#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "descriptor/pending_jad.h"

namespace velmaret::cli {

// What preparing one JAR's descriptor gave: the descriptor written beside the JAR but not yet in
// place, or the error box text of the failure; and the reader's message boxes shown meanwhile.
struct TJadResult {
  std::optional<TPendingJad> pending;
  std::string error;
  std::vector<std::string> messages;
};

// Prepares the descriptors of jars with `jobs` workers (1: on the calling thread), each with an
// archive component of its own, and hands each result to take on the calling thread, in the
// order of jars. requestFor gives each JAR's request (called from any worker). When take
// answers false no further result is handed over, and those prepared ahead are dropped, which
// removes their files.
void PrepareJads(const std::vector<std::string>& jars, size_t jobs,
                 const std::function<TJadRequest(size_t index)>& requestFor,
                 const std::function<bool(size_t index, TJadResult& result)>& take);

// The error box text of a failure of jar, with its cause where the text names none (and the
// file it is about, when that is not the JAR).
std::string FailureText(const std::exception& e, const std::string& jar);

// The message-box hook while PrepareJads runs: the text joins the messages of the JAR that the
// calling thread prepares; from any other thread it is printed at once.
void ShowJadMessage(const std::string& text);

}  // namespace velmaret::cli
