// bsdf-xml: the transmission block of an XML BSDF file (a Klems matrix or a
// tensor tree). The light leaving toward a direction per unit solid angle is
// B cos(theta_out), with B constant over a Klems patch or a tree's cell as the
// files mean it; the incidence of each node is the file's own, between the
// centres of two Klems bands where the node lies on their bound.
#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "common/TurnAngles.h"
#include "korvalin/bsdfxml/BsdfFunction.h"
#include "korvalin/bsdfxml/BsdfSymmetry.h"
#include "korvalin/bsdfxml/BsdfXmlFile.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace korvalin::tables {
namespace {

using bsdfxml::BsdfFunction;

// The polar angle beyond which every direction from a ray at incidence theta
// lies below the surface: 90 + theta.
constexpr double HorizonFromNormal = 90.0;

// The largest transmittance the host takes as its "Transmission"; it replaces
// anything above by 1.
constexpr double LargestHostTransmission = 1.0;

bool SameDirection(const Direction& a, const Direction& b) {
  return a.l == b.l && a.m == b.m && a.n == b.n;
}

class BsdfXmlModel : public ScatterModel {
 public:
  // The function at each of the 35 nodes' incidences is found here, once.
  explicit BsdfXmlModel(std::shared_ptr<const BsdfFunction> bsdf) : bsdf_(std::move(bsdf)) {
    for (int row = 0; row < TableCount; ++row) {
      nodeIncidences_.push_back(IncidenceNodeOfRow(row).frame.k);
      atNodes_.push_back(bsdf_->AtIncidence(nodeIncidences_.back()));
    }
  }
  double Intensity(const IncidenceNode& node, const ModelAngles& angles) const override {
    const Direction out = ScatteredDirection(node, angles);
    if (out.n <= 0.0) return 0.0;
    return ValueAtNode(node, out) * out.n;
  }
  double SupportEnd(const IncidenceNode& node) const override {
    return std::min(HorizonFromNormal + node.theta, BackwardPolarAngle);
  }
  double FeatureWidth(const IncidenceNode&) const override { return bsdf_->FeatureWidth(); }
  bool DependsOnAzimuth() const override { return true; }
  bool SameForEveryNode() const override { return false; }

 private:
  // The BSDF toward `out` from the node's incidence: through the node's own
  // function when it is one of the grid's, else from the whole function.
  double ValueAtNode(const IncidenceNode& node, const Direction& out) const {
    const int row = TableRowOfNumber(node.tableNumber);
    if (row >= 0 && row < TableCount && SameDirection(nodeIncidences_[row], node.frame.k))
      return atNodes_[row]->Value(out);
    return bsdf_->Value(node.frame.k, out);
  }

  std::shared_ptr<const BsdfFunction> bsdf_;
  std::vector<Direction> nodeIncidences_;                            // in TableRow order
  std::vector<std::unique_ptr<bsdfxml::BsdfAtIncidence>> atNodes_;  // in TableRow order
};

// Above this a transmittance is written in scientific notation: four decimals
// of a number of a hundred digits say nothing more than its first four digits.
constexpr double LargestFixedTransmittance = 1e6;

// A transmittance for the record and the messages: four decimals, or four
// significant digits and an exponent for a number beyond LargestFixedTransmittance.
std::string TransmittanceText(double tau) {
  if (std::fabs(tau) < LargestFixedTransmittance) return fmt::format("{:.4f}", tau);
  return fmt::format("{:.4g}", tau);
}

// The incident direction of every node, in TableRow order.
std::vector<Direction> NodeIncidences() {
  std::vector<Direction> incidences;
  for (int row = 0; row < TableCount; ++row) incidences.push_back(IncidenceNodeOfRow(row).frame.k);
  return incidences;
}

// The record's lines on transmittance: one per node, the value to give the
// host, and how far the nodes spread around it.
std::vector<std::pair<std::string, std::string>> TransmittanceFacts(
    const std::vector<double>& tau) {
  std::vector<std::pair<std::string, std::string>> facts;
  double sum = 0.0;
  for (int row = 0; row < TableCount; ++row) {
    facts.emplace_back(fmt::format("transmittance {}", TableNumberOfRow(row)),
                       TransmittanceText(tau[row]));
    sum += tau[row];
  }
  const double mean = sum / TableCount;
  const auto [low, high] = std::minmax_element(tau.begin(), tau.end());
  facts.emplace_back("transmission for the host",
                     TransmittanceText(std::min(mean, LargestHostTransmission)));
  facts.emplace_back(
      "transmittance spread",
      fmt::format("{} (table {}) to {} (table {}); the host's one value is their mean",
                  TransmittanceText(*low), TableNumberOfRow(static_cast<int>(low - tau.begin())),
                  TransmittanceText(*high),
                  TableNumberOfRow(static_cast<int>(high - tau.begin()))));
  return facts;
}

// The warning for nodes whose transmittance exceeds 1, or nothing.
std::vector<std::string> TransmittanceWarnings(const std::vector<double>& tau) {
  std::vector<std::string> above;
  double largest = 0.0;
  for (int row = 0; row < TableCount; ++row)
    if (tau[row] > 1.0) {
      above.push_back(std::to_string(TableNumberOfRow(row)));
      largest = std::max(largest, tau[row]);
    }
  if (above.empty()) return {};
  return {fmt::format(
      "the transmittance exceeds 1 at {} of the 35 nodes (up to {}, tables {}): the data "
      "send out more light than they receive; the tables keep the shape, the host's "
      "Transmission is at most 1",
      above.size(), TransmittanceText(largest), fmt::join(above, " "))};
}

ToolResult<BuiltModel> BsdfXmlModelOfFile(const ModelChoice& choice) {
  const std::string path = choice.Text("--xml");
  auto file = bsdfxml::ReadBsdfXmlFile(path);
  if (!file) return ToolError{file.error()};
  std::vector<std::string> transmissions;
  for (const auto& block : file->blocks)
    if (bsdfxml::IsTransmission(block.direction)) transmissions.push_back(block.direction);
  if (transmissions.empty())
    return ToolError{fmt::format(
        "{}: no transmission block, only {}; the library scatters transmitted light only", path,
        bsdfxml::BlockNames(*file))};
  const std::string direction = choice.Text("--block");
  if (!bsdfxml::IsTransmission(direction))
    return ToolError{fmt::format("--block {}: only transmission blocks make tables", direction)};
  auto block = bsdfxml::FindBlock(*file, direction, choice.Text("--wavelength"));
  if (!block) return ToolError{block.error()};
  auto read = bsdfxml::ReadBsdfFunction(*file, **block);
  if (!read) return ToolError{read.error()};
  std::unique_ptr<BsdfFunction> bsdf = std::move(read).value();
  BuiltModel built;
  built.notes.push_back(fmt::format("{}: block {} ({}), {}{}", path, (*block)->direction,
                                    (*block)->wavelength, file->structure,
                                    file->basisName.empty() ? "" : ", " + file->basisName));
  if (file->skippedBytes > 0)
    built.notes.push_back(fmt::format("{}: skipped {} bytes of text before the first '<'", path,
                                      file->skippedBytes));
  const std::vector<Direction> incidences = NodeIncidences();
  const bsdfxml::Asymmetry asymmetry = bsdfxml::MeasureAsymmetry(*bsdf, incidences);
  const std::string asymmetryText =
      asymmetry.incidence < 0
          ? std::string("no light at any node")
          : fmt::format("{:.4f} at table {}, mirrored across {}", asymmetry.distance,
                        TableNumberOfRow(asymmetry.incidence), asymmetry.mirror);
  const bool symmetrize = choice.Given("--symmetrize");
  if (asymmetry.distance > bsdfxml::AsymmetryLimit && !symmetrize)
    return ToolError{fmt::format(
        "{}: the data are not symmetric across the x and y axes, as the library's mirrored "
        "tables need: the light at a mirrored incidence differs from the mirror image by a total "
        "variation of {} (at most {} passes); --symmetrize averages the data with their mirror "
        "images",
        path, asymmetryText, bsdfxml::AsymmetryLimit)};
  std::vector<double> tau;
  for (const Direction& in : incidences) tau.push_back(bsdf->Transmittance(in));
  if (std::all_of(tau.begin(), tau.end(), [](double t) { return t == 0.0; }))
    return ToolError{fmt::format("{}: line {}: block {} ({}) sends no light at any of the {} nodes",
                                 path, (*block)->line, (*block)->direction, (*block)->wavelength,
                                 TableCount)};
  if (symmetrize) {
    std::unique_ptr<BsdfFunction> symmetric = bsdfxml::SymmetrizedFunction(std::move(bsdf));
    double moved = 0.0;
    double changed = 0.0;
    for (int row = 0; row < TableCount; ++row)
      changed = std::max(changed, std::fabs(symmetric->Transmittance(incidences[row]) - tau[row]));
    // The light the averaging moves: half the asymmetry at the worst node.
    moved = 0.5 * asymmetry.distance;
    for (int row = 0; row < TableCount; ++row) tau[row] = symmetric->Transmittance(incidences[row]);
    built.notes.push_back(fmt::format(
        "--symmetrize: the data were averaged with their mirror images (asymmetry {}); this "
        "moved up to {:.4f} of the light of a node and changed its transmittance by up to {:.4f}",
        asymmetryText, moved, changed));
    bsdf = std::move(symmetric);
  }
  built.facts.emplace_back("asymmetry", asymmetryText);
  for (auto& fact : TransmittanceFacts(tau)) built.facts.push_back(std::move(fact));
  built.warnings = TransmittanceWarnings(tau);
  built.model = std::make_unique<BsdfXmlModel>(std::shared_ptr<const BsdfFunction>(std::move(bsdf)));
  return built;
}

}  // namespace

ModelEntry BsdfXmlEntry() {
  return {"bsdf-xml",
          {{"--xml", "an XML BSDF file (WindowElement): Klems Columns or Rows, TensorTree3 or 4",
            OptionKind::InputFile},
           {"--block", "the transmission block to read", OptionKind::Text, false,
            "Transmission Front"},
           {"--wavelength", "the wavelength of the block: Visible, Solar, ...", OptionKind::Text,
            false, "Visible"},
           {"--symmetrize",
            "average asymmetric data with their mirror images across x and y (the library "
            "mirrors the first quadrant's tables)",
            OptionKind::Flag, false}},
          BsdfXmlModelOfFile,
          R"(An XML BSDF file of one layer. Its transmission block (--block, at
            --wavelength) makes the tables: light per solid angle B cos(theta_out),
            B constant over a Klems patch or a tree's cell, negatives as 0. A node on
            a Klems band's bound takes the two bands' patches with linear weights
            between their centres; on two patches' bound in azimuth, both half and
            half. Data that are not symmetric across x and y (total
            variation above 0.05 at some node) are refused unless --symmetrize. The
            record keeps each node's transmittance.)"};
}

}  // namespace korvalin::tables
