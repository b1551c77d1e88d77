#include "korvalin/bsdfxml/TensorTree.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "korvalin/bsdfxml/DataText.h"

namespace korvalin::bsdfxml {
namespace {

// The cell of coordinate x in [0, 1] on a grid of n cells.
int CellOf(double x, int n) { return std::clamp(static_cast<int>(x * n), 0, n - 1); }

// log2 of the grid a leaf of `count` values in `dims` dimensions has, or -1
// when count is not (2^k)^dims.
int LeafGridLog2(std::size_t count, int dims) {
  for (int k = 0; k * dims <= 60; ++k) {
    const std::size_t cells = std::size_t{1} << (k * dims);
    if (cells == count) return k;
    if (cells > count) break;
  }
  return -1;
}

}  // namespace

ToolResult<TensorTree> TensorTree::Parse(const std::string& text, int dims, int firstLine) {
  // The tokens are read one at a time: the tree holds its nodes and values, never a token list.
  DataTokenReader tokens(text, firstLine);
  bool more = tokens.Next();
  // Moves to the next token; false when the text holds no number there.
  const auto step = [&] {
    more = tokens.Next();
    return tokens.Error().empty();
  };
  if (!tokens.Error().empty()) return ToolError{tokens.Error()};
  const auto kind = [&] { return tokens.Current().kind; };
  // The line of the current token; the first line at the end of the text.
  const auto lineHere = [&] { return firstLine + (more ? tokens.Current().line : 0); };
  TensorTree tree;
  tree.dims_ = dims;
  const int children = 1 << dims;
  // Each open brace starts a node; its children are read breadth by breadth
  // through a stack of (node, depth) whose children are still to come.
  struct Pending {
    int node;
    int depth;
  };
  if (!more || kind() != DataToken::Open)
    return ToolError{fmt::format("line {}: the tree does not start with '{{'", lineHere())};
  // Reads the node that opens at the current token, depth first, without recursion.
  std::vector<Pending> stack;
  std::vector<int> childCount;
  tree.nodes_.push_back({});
  stack.push_back({0, 0});
  childCount.push_back(0);
  if (!step()) return ToolError{tokens.Error()};
  while (!stack.empty()) {
    if (!more)
      return ToolError{fmt::format("line {}: the tree ends before its braces close", lineHere())};
    Pending& top = stack.back();
    if (kind() == DataToken::Number) {
      if (childCount.back() > 0)
        return ToolError{
            fmt::format("line {}: a node holds both values and branches", lineHere())};
      const int startLine = lineHere();
      const std::size_t firstValue = tree.values_.size();
      while (more && kind() == DataToken::Number) {
        tree.values_.push_back(std::max(0.0, tokens.Current().value));
        if (!step()) return ToolError{tokens.Error()};
      }
      const std::size_t count = tree.values_.size() - firstValue;
      const int log2Grid = LeafGridLog2(count, dims);
      if (log2Grid < 0)
        return ToolError{fmt::format(
            "line {}: a leaf of {} values: a leaf of a {}-dimensional tree holds 1, {}, {}, ... "
            "values",
            startLine, count, dims, children, children << dims)};
      if (top.depth + log2Grid > MaxTreeResolutionLog2)
        return ToolError{fmt::format("line {}: the tree is deeper than {} halvings", startLine,
                                     MaxTreeResolutionLog2)};
      Node& node = tree.nodes_[top.node];
      node.firstValue = static_cast<int>(firstValue);
      node.log2Grid = log2Grid;
      tree.finestLog2_ = std::max(tree.finestLog2_, top.depth + log2Grid);
      if (!more || kind() != DataToken::Close)
        return ToolError{
            fmt::format("line {}: a leaf's values are not closed by '}}'", lineHere())};
      if (!step()) return ToolError{tokens.Error()};
      stack.pop_back();
      childCount.pop_back();
      continue;
    }
    if (kind() == DataToken::Close) {
      if (childCount.back() == 0)
        return ToolError{fmt::format("line {}: an empty pair of braces", lineHere())};
      if (childCount.back() != children)
        return ToolError{fmt::format("line {}: a branch of {} children; a {}-dimensional tree's "
                                     "branches have {}",
                                     lineHere(), childCount.back(), dims, children)};
      if (!step()) return ToolError{tokens.Error()};
      stack.pop_back();
      childCount.pop_back();
      continue;
    }
    // An open brace: the next child of the node on top.
    if (childCount.back() == children)
      return ToolError{fmt::format("line {}: a branch of more than {} children", lineHere(),
                                   children)};
    if (top.depth + 1 > MaxTreeResolutionLog2)
      return ToolError{fmt::format("line {}: the tree is deeper than {} halvings", lineHere(),
                                   MaxTreeResolutionLog2)};
    Node& parent = tree.nodes_[top.node];
    if (childCount.back() == 0) {
      parent.firstChild = static_cast<int>(tree.nodes_.size());
      tree.nodes_.resize(tree.nodes_.size() + children);
    }
    const int child = tree.nodes_[top.node].firstChild + childCount.back();
    const int depth = top.depth + 1;
    ++childCount.back();
    stack.push_back({child, depth});
    childCount.push_back(0);
    if (!step()) return ToolError{tokens.Error()};
  }
  if (more)
    return ToolError{fmt::format("line {}: text after the tree's last brace", lineHere())};
  return tree;
}

double TensorTree::ValueAt(const double* point) const {
  double p[4];
  for (int k = 0; k < dims_; ++k) p[k] = std::clamp(point[k], 0.0, 1.0);
  const Node* node = &nodes_[0];
  while (node->firstChild >= 0) {
    int n = 0;
    for (int k = 0; k < dims_; ++k) {
      const bool upper = p[k] >= 0.5;
      n |= static_cast<int>(upper) << k;
      p[k] = upper ? 2.0 * p[k] - 1.0 : 2.0 * p[k];
    }
    node = &nodes_[node->firstChild + n];
  }
  const int g = 1 << node->log2Grid;
  int index = 0;
  for (int k = 0; k < dims_; ++k) index = index * g + CellOf(p[k], g);
  return values_[node->firstValue + index];
}

double TensorTree::IntegralOverLastTwo(const double* point) const {
  // Walk every node the fixed coordinates fall in, with its share of the
  // last two dimensions' area.
  struct Visit {
    int node;
    double p[2];  // the fixed coordinates within the node
    double area;  // of the node's square in the last two dimensions
  };
  const int fixed = dims_ - 2;
  std::vector<Visit> visits{{0, {0.0, 0.0}, 1.0}};
  for (int k = 0; k < fixed; ++k) visits[0].p[k] = std::clamp(point[k], 0.0, 1.0);
  double total = 0.0;
  while (!visits.empty()) {
    const Visit visit = visits.back();
    visits.pop_back();
    const Node& node = nodes_[visit.node];
    if (node.firstChild < 0) {
      const int g = 1 << node.log2Grid;
      int index = 0;
      for (int k = 0; k < fixed; ++k) index = index * g + CellOf(visit.p[k], g);
      double sum = 0.0;
      for (int cell = 0; cell < g * g; ++cell) sum += values_[node.firstValue + index * g * g + cell];
      total += sum * visit.area / (g * g);
      continue;
    }
    int n = 0;
    Visit child = visit;
    for (int k = 0; k < fixed; ++k) {
      const bool upper = visit.p[k] >= 0.5;
      n |= static_cast<int>(upper) << k;
      child.p[k] = upper ? 2.0 * visit.p[k] - 1.0 : 2.0 * visit.p[k];
    }
    child.area = 0.25 * visit.area;
    for (int rest = 0; rest < 4; ++rest) {
      child.node = node.firstChild + (n | (rest << fixed));
      visits.push_back(child);
    }
  }
  return total;
}

double TensorTree::FinestCell() const { return std::ldexp(1.0, -finestLog2_); }

}  // namespace korvalin::bsdfxml
