// Every fixed number of the scattering library, named once: the host's data
// array layout, the incidence grid, the table file layout and the limits of
// the sampler.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace korvalin {

// ---- Data array (doubles, numbered from 0) --------------------------------

constexpr int DirectionSlot = 4;    // l, m, n in slots 4, 5, 6
constexpr int NormalSlot = 7;       // nl, nm, nn in slots 7, 8, 9
constexpr int UnitOutputSlot = 10;  // always set to 1.0
constexpr int TransmissionOutputSlot = 12;
constexpr int SeedSlot = 16;
constexpr int TransmissionParameterSlot = 51;  // user parameter 1

// The table directory text lives in bytes 2000 to 2399 of the same array.
constexpr std::size_t TableDirectoryOffset = 2000;
constexpr std::size_t TableDirectoryBytes = 400;

constexpr int TransmissionParameterNumber = 1;
constexpr char TransmissionCaption[] = "Transmission";

constexpr int ResultSuccess = 0;
constexpr int ResultRefused = -1;

// ---- Incidence grid ---------------------------------------------------------

constexpr int PolarNodeCount = 5;    // 0, 5, 10, 15, 20 degrees from +z
constexpr int AzimuthNodeCount = 7;  // 0, 15, ... 90 degrees in one quadrant
constexpr int TableCount = PolarNodeCount * AzimuthNodeCount;
constexpr double PolarNodeSpacing = 5.0;
constexpr double AzimuthNodeSpacing = 15.0;
constexpr double PolarNodeFraction = 0.2;  // 1 / PolarNodeSpacing, as written
constexpr int MaxTableNumber = 507;

// ---- Table file layout (little-endian IEEE-754, no header) ------------------

constexpr int PolarQuantileCount = 101;    // cumulative probability j/100, j = 0..100
constexpr int AzimuthRowCount = 86;        // polar scattering angle [i, i + 1) degrees
constexpr int AzimuthQuantileCount = 361;  // cumulative probability c/360, c = 0..360
constexpr double PolarAngleLimit = 86.0;   // polar entries 1..100 must stay below
constexpr std::size_t PolarQuantilesOffset = 0;
constexpr std::size_t SpareValueOffset = 808;
constexpr std::size_t AzimuthQuantilesOffset = 816;
constexpr std::size_t TableFileBytes = 125000;

// ---- Table file names ---------------------------------------------------------

constexpr std::size_t PathBufferBytes = 400;  // joined path, NUL included
constexpr std::size_t NamePartBytes = 32;     // "\QVX\Korvalin_48207NNN.bin" and NUL
constexpr std::size_t MaxDirectoryLength = 373;

// ---- Scattering call ------------------------------------------------------------

constexpr double MinNormalZ = 0.9999999;        // |nn| below this is refused
constexpr double NormalIncidenceLimit = 0.001;  // degrees; below it theta = phi = 0
constexpr int MaxRuns = 1000;                   // runs of draws per call
constexpr int MaxRedrawsPerRun = 1000;          // draws with Q > 1 redrawn in one run

// Radians per degree, 4 atan(1) / 180, and its inverse 180 / (4 atan(1)).
inline const double Deg = 4.0 * std::atan(1.0) / 180.0;
inline const double InverseDeg = 180.0 / (4.0 * std::atan(1.0));
// cos(25.5 deg): an incident n below it lies beyond the grid (theta of 25 deg
// or more, refused whatever node is drawn), with a margin far wider than the
// rounding of acos, so such calls are refused before their angles are computed.
inline const double BeyondGridCosine = std::cos(25.5 * Deg);
// sin(85 deg): the limit on the transverse component before the frame is built.
inline const double Sine85 = std::sin(85.0 * Deg);

// ---- Random generator: the Windows runtime's rand() sequence ----------------

constexpr std::uint32_t RandomMultiplier = 214013u;
constexpr std::uint32_t RandomIncrement = 2531011u;
constexpr int RandomMax = 32767;

}  // namespace korvalin
