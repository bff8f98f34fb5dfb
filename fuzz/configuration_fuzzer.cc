// ApplyConfigurationLine over arbitrary configuration files, line by line
// on one RunState: only overflow and type mismatch, and only from the five
// integer keys; each line changes at most the one value its key names (to
// what the number grammar gives, or the LAN path to the value text
// unchanged), a failing line changes nothing, and every other line is
// ignored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "failure/failure.h"
#include "fuzz_support.h"
#include "host/configuration_file.h"
#include "services/numbers_from_text.h"
#include "services/text_files.h"
#include "state/run_state.h"

namespace kelvrn::fuzz {
namespace {

bool SameState(const RunState& a, const RunState& b) {
  return a.home_path == b.home_path && a.data_path == b.data_path && a.step_code == b.step_code &&
         a.caller_name == b.caller_name && a.wf == b.wf && a.du == b.du && a.hf == b.hf &&
         a.of == b.of && a.fg == b.fg && a.lan_path == b.lan_path &&
         a.record_index == b.record_index && a.previous_caller == b.previous_caller;
}

// The field of the state that an integer key names, or null.
std::int16_t* IntegerField(RunState& state, const std::string& key) {
  if (key == "FG") return &state.fg;
  if (key == "WF") return &state.wf;
  if (key == "DU") return &state.du;
  if (key == "HF") return &state.hf;
  if (key == "OF") return &state.of;
  return nullptr;
}

// Checks one line; returns false when it failed, which ends the reading as
// it ends the run.
bool CheckLine(const Text& line, RunState& state) {
  const RunState before = state;
  const std::string key = line.substr(0, 2);
  const std::string value_text = line.size() > 3 ? line.substr(3) : "";

  RunState expected = before;
  std::optional<FailureKind> expected_failure;
  if (std::int16_t* field = IntegerField(expected, key)) {
    try {
      *field = RoundToInteger(ParseNumber(value_text));
    } catch (const Failure& failure) {
      expected_failure = failure.kind();
      expected = before;
    }
  } else if (key == "LR") {
    expected.lan_path = value_text;
  }

  std::optional<FailureKind> failure;
  try {
    ApplyConfigurationLine(line, state);
  } catch (const Failure& caught) {
    RequireKind(caught, {FailureKind::kOverflow, FailureKind::kTypeMismatch},
                "ApplyConfigurationLine");
    failure = caught.kind();
  }
  Require(failure == expected_failure,
          "a line fails exactly when its integer key's value does not convert");
  Require(SameState(state, expected),
          "a line sets only the value its key names, and a failing line sets nothing");
  return !failure;
}

}  // namespace
}  // namespace kelvrn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvrn;
  using namespace kelvrn::fuzz;
  // Lines end at line feeds here; the bytes of a line are handed over as
  // they are, for the reader takes any text.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RunState state;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    if (line.size() <= static_cast<std::size_t>(kLongestLine) && !CheckLine(Text(line), state)) {
      break;
    }
    start = end + 1;
  }
  return 0;
}
