/*
 * Checks what a scattering call left in its data array against what it was given. CanaryArray
 * seeds every slot with a distinct value, so stray writes show. CheckCallContract first compares
 * the before and after arrays bit by bit, then splits on the result: a refusal must leave the
 * direction slots alone, while a served call goes to CheckServedCall for its input and geometry
 * rules. Every failed rule goes through Require, which prints the rule and aborts.
 */
#include "CallContract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CallDataArray.h"

namespace korvalin::fuzzing {
namespace {

constexpr double DegreesPerRadian = 57.29577951308232;

// Compares bytes rather than using ==, so a NaN copied unchanged counts as kept, and -0.0 differs
// from 0.0.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool IsOutputSlot(int slot) {
  return (slot >= DirectionSlot && slot < DirectionSlot + 3) || slot == UnitOutputSlot ||
         slot == TransmissionOutputSlot;
}

Direction ReadDirection(const testing::HostDataArray& array, int firstSlot) {
  return {array.slots[firstSlot], array.slots[firstSlot + 1], array.slots[firstSlot + 2]};
}

bool IsFinite(const Direction& d) {
  return std::isfinite(d.l) && std::isfinite(d.m) && std::isfinite(d.n);
}

double SquaredLength(const Direction& d) { return d.l * d.l + d.m * d.m + d.n * d.n; }

// The rules for a call that returned 0, given its inputs and the direction it wrote.
void CheckServedCall(const Direction& incident, const Direction& normal,
                     const Direction& scattered) {
  Require(IsFinite(normal) && std::fabs(normal.n) >= 0.9999999,
          "served only with a normal along z");
  Require(IsFinite(incident), "served only with a finite incident direction");
  // The clamp keeps acos defined when rounding puts n just past ±1.
  const double theta = std::acos(std::clamp(incident.n, -1.0, 1.0)) * DegreesPerRadian;
  Require(theta < 25.0 + 1e-9, "served only within 25 degrees of incidence");
  // The surface test exactly as the call makes it, products in the same order.
  const double cosine = scattered.m * normal.m + scattered.l * normal.l + scattered.n * normal.n;
  // Written as a negation so that a NaN cosine passes this rule.
  Require(!(cosine < 0.0), "the scattered direction leaves on the normal's side");
  // An incident direction off the unit sphere by more than 1e-12 gets no finiteness or length rule
  // for its scattered direction.
  if (std::fabs(SquaredLength(incident) - 1.0) > 1e-12) return;
  Require(IsFinite(scattered), "a unit incident direction scatters to a finite direction");
  Require(std::fabs(SquaredLength(scattered) - 1.0) < 1e-9,
          "a unit incident direction scatters to a unit one");
}

}  // namespace

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken rule: %s\n", rule);
  std::abort();
}

testing::HostDataArray CanaryArray() {
  testing::HostDataArray array;
  // Slot i holds -1000 - 0.5i, so slot 4 holds -1002.0 and slot 5 holds -1002.5.
  for (std::size_t i = 0; i < array.slots.size(); ++i) array.slots[i] = -1000.0 - 0.5 * i;
  std::memset(DirectoryTextBytes(array.data()), 'x', TableDirectoryBytes);
  return array;
}

void CheckCallContract(const testing::HostDataArray& before, const testing::HostDataArray& after,
                       int result) {
  Require(result == 0 || result == -1, "the result is 0 or -1");
  const double t = before.slots[TransmissionParameterSlot];
  // A t of 0, 1.5 or NaN fails the range test, so 1.0 is expected. A t of 0.4 is expected back
  // unchanged.
  Require(SameBits(ReadHandedBackTransmission(after.data()), t > 0.0 && t <= 1.0 ? t : 1.0),
          "slot 12 holds the transmission, 1 unless in (0, 1]");
  Require(SameBits(ReadUnitOutput(after.data()), 1.0), "slot 10 holds 1.0");
  for (int slot = 0; slot < DataArraySlots; ++slot) {
    if (!IsOutputSlot(slot))
      Require(SameBits(after.slots[slot], before.slots[slot]),
              "slots other than 4-6, 10, 12 are untouched");
  }
  const Direction incident = ReadDirection(before, DirectionSlot);
  const Direction written = ReadDirection(after, DirectionSlot);
  if (result == -1) {
    // Byte comparison of the whole struct, so a NaN incident component must also come back bit for
    // bit.
    Require(std::memcmp(&incident, &written, sizeof incident) == 0,
            "a refusal leaves slots 4-6 as they were");
    return;
  }
  CheckServedCall(incident, ReadDirection(before, NormalSlot), written);
}

}  // namespace korvalin::fuzzing
