// What every scattering call must leave behind, whatever its input: the rules
// both fuzz targets check after each call. A broken rule aborts the program,
// which libFuzzer reports as a finding together with the input.
#pragma once

#include "support/HostDataArray.h"

namespace korvalin::fuzzing {

// Aborts with the rule's text when it does not hold.
void Require(bool holds, const char* rule);

// A data array whose every slot holds a distinct value, so that any slot a
// call writes by mistake shows; the directory bytes are non-zero too.
testing::HostDataArray CanaryArray();

// Checks a call that returned `result` and turned `before` into `after`:
// result 0 or -1; slot 10 is 1.0 and slot 12 the clamped transmission; every
// other slot but 4 to 6 keeps its bits; on -1 slots 4 to 6 keep theirs; on 0
// the call had a normal along z, a finite incidence within 25 degrees, and left
// a direction not on the wrong side of the surface, of unit length when the
// incident direction had unit length.
void CheckCallContract(const testing::HostDataArray& before, const testing::HostDataArray& after,
                       int result);

}  // namespace korvalin::fuzzing
