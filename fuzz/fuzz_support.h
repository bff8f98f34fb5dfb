// Shared by the fuzz targets: a promise of the code under test that does not
// hold ends the run at once, with a message, so that libFuzzer keeps the
// input that broke it.
#ifndef KELVRN_FUZZ_FUZZ_SUPPORT_H_
#define KELVRN_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "failure/failure.h"
#include "services/text_values.h"

namespace kelvrn::fuzz {

[[noreturn]] inline void Broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::fflush(stderr);
  std::abort();
}

inline void Require(bool holds, const char* promise) {
  if (!holds) Broken(promise);
}

// The failure kind must be one of those that the operation may raise.
inline void RequireKind(const Failure& failure, std::initializer_list<FailureKind> allowed,
                        const char* operation) {
  for (const FailureKind kind : allowed) {
    if (failure.kind() == kind) return;
  }
  std::fprintf(stderr, "%s raised the failure kind '%s', which it may not raise\n", operation,
               failure.what());
  Broken("only the failure kinds that the operation may raise");
}

inline Text TextFromBytes(const std::uint8_t* data, std::size_t size) {
  return Text(reinterpret_cast<const char*>(data), size);
}

}  // namespace kelvrn::fuzz

#endif  // KELVRN_FUZZ_FUZZ_SUPPORT_H_
