// The BSDF of one transmission block, as a function of two directions of the
// +z hemisphere in the table set's frame: the direction the light travels in
// before the surface and the one it leaves in, both with +z along the travel.
// Values are in sr^-1 (negatives in the file count as 0); the light leaving
// per unit solid angle toward `out` is B cos(theta_out).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Direction.h"
#include "common/ToolResult.h"
#include "korvalin/bsdfxml/BsdfXmlFile.h"
#include "korvalin/bsdfxml/KlemsBasis.h"

namespace korvalin::bsdfxml {

// The BSDF for one incident direction toward any outgoing one, with what
// depends on the incidence alone (its patches and their weights, its place in
// a tree) found once: Value(out) is the function's Value(in, out), to the bit.
class BsdfAtIncidence {
 public:
  virtual ~BsdfAtIncidence() = default;
  virtual double Value(const Direction& out) const = 0;
};

class BsdfFunction {
 public:
  virtual ~BsdfFunction() = default;
  virtual double Value(const Direction& in, const Direction& out) const = 0;
  // The function at one incidence; by default Value(in, out) at each call.
  virtual std::unique_ptr<BsdfAtIncidence> AtIncidence(const Direction& in) const;
  // The directional-hemispherical transmittance: the integral of B cos(theta_out)
  // over the outgoing hemisphere, exactly over the data's cells.
  virtual double Transmittance(const Direction& in) const = 0;
  // The narrowest angular feature of the data, degrees.
  virtual double FeatureWidth() const = 0;
};

// A Klems matrix: B[o][i] for outgoing patch o and incident patch i.
struct KlemsMatrix {
  KlemsBasis basis;
  std::vector<double> values;  // at o N + i
  double At(int outgoing, int incident) const {
    return values[static_cast<std::size_t>(outgoing) * PatchCount(basis) + incident];
  }
};

// The incidence a direction takes in a Klems basis: its patch, except on a
// band's lower bound, where it lies between the centres of the two bands and
// takes each band's patch at its azimuth with linear weights (0.5 and 0.5 on
// the Full basis's bounds at 5 and 15 degrees), and on a patch's azimuth
// bound, where it takes the two patches half and half.
struct PatchWeight {
  int patch;
  double weight;
};
std::vector<PatchWeight> IncidentPatches(const KlemsBasis& basis, const Direction& in);

// The transmittance of each incident patch: tau_i = sum over o of B[o][i] Lambda_o.
std::vector<double> PatchTransmittances(const KlemsMatrix& matrix);

// The Klems matrix of a block of a Columns or Rows file: its basis (the
// file's AngleBasisBlocks, else the basis it names), its values in that order.
ToolResult<KlemsMatrix> ReadKlemsMatrix(const BsdfXmlFile& file, const ScatteringBlock& block);

// The BSDF of a transmission block of any structure the format has (Columns,
// Rows, TensorTree3, TensorTree4), or why it cannot be read.
ToolResult<std::unique_ptr<BsdfFunction>> ReadBsdfFunction(const BsdfXmlFile& file,
                                                           const ScatteringBlock& block);

// The Klems matrix as a function.
std::unique_ptr<BsdfFunction> KlemsFunction(KlemsMatrix matrix);

// The mean of a BSDF and its mirror images across the x and y axes:
// (B(in, out) + B(My in, My out) + B(Mx in, Mx out) + B(Mxy in, Mxy out)) / 4.
std::unique_ptr<BsdfFunction> SymmetrizedFunction(std::unique_ptr<BsdfFunction> function);

// Direction mirrored across the x axis (y -> -y), across the y axis (x -> -x).
inline Direction MirroredInY(const Direction& d) { return {d.l, -d.m, d.n}; }
inline Direction MirroredInX(const Direction& d) { return {-d.l, d.m, d.n}; }

}  // namespace korvalin::bsdfxml
