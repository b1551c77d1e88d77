#include "korvalin/bench/CallPasses.h"

#include <utility>

#include "CallDataArray.h"
#include "common/HostCall.h"

namespace korvalin::bench {
namespace {

// The index after `i` in a cycle of `count` inputs, with no division in the loop.
std::size_t NextInCycle(std::size_t i, std::size_t count) { return i + 1 == count ? 0 : i + 1; }

// Incident direction and seed of one call, written where the host writes them.
void PutCall(double* data, const MixCall& call) {
  WriteIncidentDirection(data, Direction{call.l, call.m, call.n});
  WriteSeed(data, call.seed);
}

}  // namespace

std::vector<MixCall> MixInputs(int thread) { return MakeMixCalls(thread + 1); }

PassKind LibraryCalls(UserScatterDefinitionFunction scatter, const std::string& directory,
                      CallInputs inputs) {
  return [scatter, directory, inputs = std::move(inputs)](int thread) -> PreparedPass {
    const trace::SurfaceSettings surface{directory, 1.0, Direction{0.0, 0.0, 1.0}};
    return [scatter, calls = inputs(thread),
            data = trace::MakeHostDataArray(surface)](long count) mutable {
      double sum = 0.0;
      std::size_t next = 0;
      for (long i = 0; i < count; ++i) {
        PutCall(data.data(), calls[next]);
        next = NextInCycle(next, calls.size());
        sum += scatter(data.data());
      }
      return sum;
    };
  };
}

PassKind FloorCalls() {
  return [](int thread) -> PreparedPass {
    return [calls = MixInputs(thread)](long count) {
      double sum = 0.0;
      std::size_t next = 0;
      for (long i = 0; i < count; ++i) {
        sum += UnavoidableMathOfCall(calls[next]);
        next = NextInCycle(next, calls.size());
      }
      return sum;
    };
  };
}

}  // namespace korvalin::bench
