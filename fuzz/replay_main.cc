// Runs a fuzz target without libFuzzer, on whatever machine the tests run
// on (another processor under qemu-user among them): over every file of the
// corpus directories named on the command line, then over a fixed series of
// made-up inputs, the same series on every machine. A promise that does not
// hold aborts, as under libFuzzer, and so fails the test.
//
//   <target>_replay COUNT [DIRECTORY...]
//
// Half of the made-up inputs are a sign and decimal digits (up to 40, so
// past the 18 that the number reader uses exactly), which the number
// target compares with the C library's own reading; the others are bytes
// of the grammars the readers know, in any order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int Run(const std::string& input) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// A 64-bit generator of its own (xorshift64*), so that the series does not
// depend on the C++ library's distributions.
class Series {
 public:
  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t state_ = 0x6b656c76726e0001ULL;
};

std::string MadeUpInput(Series& series) {
  std::string input;
  if (series.Below(2) == 0) {
    const std::size_t sign = series.Below(3);
    if (sign == 1) input += '-';
    if (sign == 2) input += '+';
    const std::size_t digits = 1 + series.Below(40);
    for (std::size_t i = 0; i < digits; ++i) input += static_cast<char>('0' + series.Below(10));
    return input;
  }
  static const char kBytes[] = "0123456789+-.EeDd&%!#HhOo$ ,\t\r\n\x1a\x7f\x80\xe1\xff ANSMITH";
  const std::size_t length = series.Below(49);
  for (std::size_t i = 0; i < length; ++i) {
    input += series.Below(16) == 0 ? '\0' : kBytes[series.Below(sizeof(kBytes) - 1)];
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COUNT [DIRECTORY...]\n", argv[0]);
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  long files = 0;
  for (int i = 2; i < argc; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
      std::ifstream in(entry.path(), std::ios::binary);
      Run(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
      ++files;
    }
  }
  Series series;
  for (long i = 0; i < count; ++i) Run(MadeUpInput(series));
  std::printf("%ld corpus files and %ld made-up inputs: every promise held\n", files, count);
  return 0;
}
