#include "services/numbers_from_text.h"

#include "services/failure.h"

namespace kelvrn {

// Placeholder until the number grammar is built.
double ParseNumber(const Text&) { throw Failure(FailureKind::kIllegalArgument); }
std::int16_t RoundToInteger(double) { throw Failure(FailureKind::kIllegalArgument); }

}  // namespace kelvrn
