/*
 * Prints the text report of a trace: PrintTraceHeader writes the settings once, then
 * PrintIncidenceReport writes one block per incidence. Each line is a label padded to a fixed
 * column, followed by figures. Helpers turn a result into phrases for the tables drawn, refusals,
 * transmission, the goodness of fit, fidelity to a target and thread speed. DescribeIncidence is
 * the shared way of naming an incidence, also used by the picture's row titles and by the
 * verdict's messages.
 */
#include "korvalin/trace/TraceReport.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "common/ToolLimits.h"
#include "korvalin/trace/GoodnessOfFit.h"

namespace korvalin::trace {
namespace {

// Rays per incidence up to which the false-alarm rate stays at the
// significance (1.006% of traces at 0.01): what the model leaves out of the
// generator's serial correlation adds up to 7.5e-11 per ray to the chi-square
// statistic.
constexpr std::uint64_t CalibratedRays = 1000000000;

// Column where the figures start, after the label.
constexpr int LabelWidth = 30;

// A fraction printed as a percent with two decimals: 0.0123 gives "1.23%".
std::string Percent(double fraction) { return fmt::format("{:.2f}%", 100.0 * fraction); }

// "5.31 M" for 5,310,000.
std::string Millions(double raysPerSecond) {
  // Divides by 1e6 and appends "M/s".
  return fmt::format("{:.2f} M/s", raysPerSecond / 1e6);
}

std::string DescribeNode(const NodeWeight& node) {
  // Every table number above MaxTableNumber is printed as "beyond the grid" instead of its number.
  if (node.tableNumber > MaxTableNumber) return "beyond the grid " + Percent(node.weight);
  return fmt::format("{} {}", node.tableNumber, Percent(node.weight));
}

// The nodes with a weight that shows at two decimals of a percent.
std::string DescribeNodes(const std::vector<NodeWeight>& nodes) {
  // At two decimals of a percent, 0.5e-4 (0.005%) is the least weight that does not print as
  // 0.00%. A weight of 0.00004 is left out, and if every weight is that small the text is empty.
  // Nodes keep their given order, joined by commas.
  constexpr double SmallestShown = 0.5e-4;
  std::string text;
  for (const NodeWeight& node : nodes)
    if (node.weight >= SmallestShown) text += (text.empty() ? "" : ", ") + DescribeNode(node);
  return text;
}

std::string DescribeTransmission(const TransmissionRange& range) {
  // One number when the handed-back transmission never varied.
  if (range.lowest == range.highest) return fmt::format("{}", range.lowest);
  return fmt::format("from {} to {}", range.lowest, range.highest);
}

// Why an incidence's rays could not be tested.
std::string WhyNotTested(const IncidenceResult& result) {
  // BeyondGrid is checked first because such an incidence also has no scattered ray, and the grid
  // is the real reason.
  if (VerdictOf(result) == IncidenceVerdict::BeyondGrid) return "beyond the grid, every call refused";
  if (result.scatteredRays == 0) return "no ray scattered";
  return "too few rays scattered";
}

// The rays or refusals that fell where the tables expect none.
std::string DescribeImpossible(const IncidenceResult& result) {
  // Refused calls are the rays that did not scatter.
  const std::uint64_t refused = result.rays - result.scatteredRays;
  // The cases are tried in order: refusals where the tables refuse none, then scattering where the
  // tables refuse every call, and only then rays in bins of zero expected probability.
  if (result.expectedRefusedFraction == 0.0 && refused > 0)
    return fmt::format("{} calls refused where the tables refuse none", refused);
  if (result.expectedRefusedFraction >= 1.0)
    return fmt::format("{} rays scattered where the tables refuse every call",
                       result.scatteredRays);
  return fmt::format("{} rays where the tables expect none", result.fit.raysWhereNoneExpected);
}

std::string DescribeFit(const IncidenceResult& result) {
  const ChiSquareResult& fit = result.fit;
  // Any ray where the tables expect none fails the fit outright, before the p-value is looked at.
  if (fit.raysWhereNoneExpected > 0.0)
    return DescribeImpossible(result) + ": NOT consistent with the tables";
  if (std::isnan(fit.pValue)) return "not tested: " + WhyNotTested(result);
  // The verdict word comes from FitAccepted at the incidence's own significance, not the trace's.
  return fmt::format("chi-square {:.1f} on {} degrees of freedom ({} bins pooled): p = {:.3g}, {}",
                     fit.statistic, fit.degreesOfFreedom, fit.binsPooled, fit.pValue,
                     FitAccepted(fit, result.significance) ? "consistent with the tables"
                                                           : "NOT consistent with the tables");
}

// A pass lasting less than this is mostly starting and joining threads.
constexpr double ShortestTimedPass = 1.0;  // seconds

// "5.31 M over 1,000,000 rays in 0.19 s".
std::string DescribePass(int threads, std::uint64_t rays, double seconds) {
  // Rate is rays over seconds, printed in millions; "thread" takes an "s" unless there is exactly
  // one.
  return fmt::format("{} thread{} {} in {:.2f} s", threads, threads == 1 ? "" : "s",
                     Millions(static_cast<double>(rays) / seconds), seconds);
}

std::string DescribeSpeed(const TraceSpeed& speed) {
  std::string text = DescribePass(speed.threads, speed.rays, speed.seconds);
  // Without a checked pass only the main pass is described.
  if (speed.checkedRays == 0) return text;
  text += fmt::format("; first {} rays again on {}", speed.checkedRays,
                      DescribePass(1, speed.checkedRays, speed.oneThreadSeconds));
  // The share is worked out only when both passes lasted at least ShortestTimedPass, so start-up
  // does not dominate it.
  if (speed.seconds >= ShortestTimedPass && speed.oneThreadSeconds >= ShortestTimedPass) {
    // The multi-thread rate over the one-thread rate times the thread count. For instance, 8
    // threads at 40 M/s against one thread at 6 M/s give 40 / 48 ≈ 0.83.
    const double ofLinear =
        (static_cast<double>(speed.rays) / speed.seconds) /
        (static_cast<double>(speed.checkedRays) / speed.oneThreadSeconds * speed.threads);
    text += fmt::format(", {:.2f} of linear", ofLinear);
  } else {
    text += " (thread start-up included; no share of linear under 1 s)";
  }
  return text + (speed.threadsAgree ? "; the same directions on both"
                                    : "; DIFFERENT directions on one thread and on all");
}

void PrintLine(const std::string& label, const std::string& text) {
  // A two-space indent, then the label padded to LabelWidth so every figure starts in the same
  // column.
  fmt::print("  {:<{}}{}\n", label, LabelWidth, text);
}

void PrintFigure(const std::string& label, double traced, double tables, const char* unit) {
  // Sub-figures are indented two spaces more, so their label is two narrower to keep the columns.
  // Each value is 9 wide with 3 decimals, and the first unit is padded to 3.
  fmt::print("    {:<{}}{:>9.3f}{:<3}{:>9.3f}{}\n", label, LabelWidth - 2, traced, unit, tables,
             unit);
}

void PrintAngles(const IncidenceResult& result) {
  // The header's 9 + 3 spaces match PrintFigure's value and padded unit, so "traced" and "tables"
  // sit over their columns.
  fmt::print("  {:<{}}{:>9}   {:>9}\n", "polar angle from the ray", LabelWidth, "traced", "tables");
  PrintFigure("mean", result.traced.meanPolar, result.tables.meanPolar, "°");
  PrintFigure("50th percentile", result.traced.polar50, result.tables.polar50, "°");
  PrintFigure("90th percentile", result.traced.polar90, result.tables.polar90, "°");
  PrintFigure("anisotropy (spread a / b)", result.traced.anisotropy, result.tables.anisotropy, "");
}

// The traced rays' figures against the target beside what sampling alone gives them.
void PrintFidelity(const fidelity::TracedFidelity& against) {
  const fidelity::FidelityFigures& f = against.figures;
  const fidelity::SamplingNoise& noise = against.noise;
  fmt::print("  {:<{}}{:>9}   {}\n", "fidelity to the target", LabelWidth, "traced",
             fmt::format("sampling alone at {:.0f} rays", against.rays));
  fmt::print("    {:<{}}{:>9.4f}   {:.4f}\n", "TV", LabelWidth - 2, f.totalVariation,
             noise.totalVariation);
  // Percent and degree values are 8 wide plus their sign, keeping the 9-character column of the
  // plain figures.
  fmt::print("    {:<{}}{:>8.3f}%   {:.3f}%\n", "stray light", LabelWidth - 2,
             100.0 * f.strayLight, 100.0 * noise.strayLight);
  fmt::print("    {:<{}}{:>9.4f}   {:.4f}\n", "KS of G", LabelWidth - 2, f.polarKs, noise.polarKs);
  fmt::print("    {:<{}}{:>8.4f}°   {:.4f}°\n", "W1 of G", LabelWidth - 2, f.polarW1,
             noise.polarW1);
}

}  // namespace

std::string DescribeIncidence(const Incidence& incidence) {
  // An azimuth of exactly 0 is left out of the name.
  if (incidence.phi == 0.0) return fmt::format("{}°", incidence.theta);
  return fmt::format("{}° at azimuth {}°", incidence.theta, incidence.phi);
}

void PrintTraceHeader(const TraceHeader& header) {
  fmt::print("library   {} (parameter 1: \"{}\")\n", header.libraryPath, header.caption);
  fmt::print("tables    {}\n", header.tableDirectory);
  fmt::print("rays      {} per incidence, seed {}, transmission {}, normal {}\n", header.rays,
             header.seed, header.transmission, header.normal);
  // Significance is the whole trace's; header.significance is the Šidák share each incidence is
  // tested at.
  fmt::print("test      significance {} for the trace: {:.4g} for each of {} incidence{} (Šidák)\n",
             Significance, header.significance, header.incidences,
             header.incidences == 1 ? "" : "s");
  // The warning is printed only when the rays per incidence exceed CalibratedRays.
  if (header.rays > CalibratedRays)
    fmt::print(
        "          above {} rays per incidence the test, which leaves out part of the\n"
        "          generator's serial correlation, fails a sound library more often than\n"
        "          that (about 1.07% of traces at 10^10 rays, 1.8% at 10^11, on the default set)\n",
        CalibratedRays);
}

void PrintIncidenceReport(const IncidenceResult& result) {
  fmt::print("\nincidence {}\n", DescribeIncidence(result.incidence));
  PrintLine("tables drawn", DescribeNodes(result.nodes));
  PrintLine("refused", fmt::format("{:<12}tables: {}", Percent(result.refusedFraction),
                                   Percent(result.expectedRefusedFraction)));
  PrintLine("transmission handed back", DescribeTransmission(result.transmission));
  // Angle figures are printed only when some ray scattered.
  if (result.scatteredRays > 0)
    PrintAngles(result);
  else
    PrintLine("polar angle from the ray", "no ray scattered");
  PrintLine("goodness of fit", DescribeFit(result));
  // Fidelity is printed only when it was traced against a target and some ray scattered.
  if (result.fidelity && result.scatteredRays > 0) PrintFidelity(*result.fidelity);
  PrintLine("rays per second", DescribeSpeed(result.speed));
  PrintLine("tables' distribution", fmt::format("derived in {:.2f} s", result.expectedSeconds));
}

}  // namespace korvalin::trace
