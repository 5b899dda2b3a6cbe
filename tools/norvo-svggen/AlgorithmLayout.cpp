#include "AlgorithmLayout.h"

#include <algorithm>
#include <cmath>

namespace norvo::svggen {

namespace {

constexpr int A = 0, B = 1, C = 2, D = 3;

Algorithm Make(std::vector<Route> routes, std::initializer_list<int> carriers)
{
  Algorithm alg{std::move(routes), {}};
  for (int c : carriers) alg.carrier[c] = true;
  return alg;
}

} // namespace

const Algorithm& AlgorithmRouting(int a)
{
  static const std::array<Algorithm, kNumAlgorithms> table = {
    Make({{B, A}, {C, B}, {D, C}}, {A}),
    Make({{B, A}, {C, B}, {D, B}}, {A}),
    Make({{B, A}, {C, B}, {D, A}}, {A}),
    Make({{B, A}, {C, A}, {D, C}}, {A}),
    Make({{B, A}, {D, C}}, {A, C}),
    Make({{D, A}, {D, B}, {D, C}}, {A, B, C}),
    Make({{D, C}}, {A, B, C}),
    Make({{B, A}, {C, A}, {D, B}, {D, C}}, {A}),
    Make({{B, A}, {C, A}, {D, A}}, {A}),
    Make({{B, A}, {D, B}}, {A, C}),
    Make({{B, A}, {C, B}}, {A, D}),
    Make({{C, A}, {C, B}, {D, C}}, {A, B}),
    Make({{C, A}, {D, A}}, {A, B}),
    Make({{B, A}, {C, A}}, {A, D}),
    Make({{D, B}, {D, C}}, {A, B, C}),
    Make({}, {A, B, C, D}),
  };
  return table[a >= 0 && a < kNumAlgorithms ? a : 0];
}

AlgorithmDiagram LayoutAlgorithm(int a, double width, double height, const BoxMetrics& m)
{
  const Algorithm& alg = AlgorithmRouting(a);
  AlgorithmDiagram diagram;

  // Rows: carriers at 0, a modulator one above the highest of its targets. Routes only run from later operators to
  // earlier ones, so walking A..D once settles every row.
  std::array<int, kNumOperators> row{};
  for (int pass = 0; pass < kNumOperators; ++pass)
    for (const Route& r : alg.routes) row[r.source] = std::max(row[r.source], row[r.target] + 1);
  const int numRows = 1 + *std::max_element(row.begin(), row.end());
  diagram.numRows = numRows;

  // Columns, bottom row first: carriers evenly spaced about the middle; every other operator wants the mean of its
  // targets, and operators of one row that crowd each other are spread about their common mean.
  std::array<double, kNumOperators> x{};
  {
    std::vector<int> carriers;
    for (int op = 0; op < kNumOperators; ++op)
      if (row[op] == 0) carriers.push_back(op);
    const double first = 0.5 * width - 0.5 * (carriers.size() - 1) * m.columnPitch;
    for (size_t i = 0; i < carriers.size(); ++i) x[carriers[i]] = first + i * m.columnPitch;
  }
  for (int level = 1; level < numRows; ++level)
  {
    std::vector<int> ops;
    for (int op = 0; op < kNumOperators; ++op)
      if (row[op] == level)
      {
        double sum = 0;
        int n = 0;
        for (const Route& r : alg.routes)
          if (r.source == op)
          {
            sum += x[r.target];
            ++n;
          }
        x[op] = n ? sum / n : 0.5 * width;
        ops.push_back(op);
      }
    std::stable_sort(ops.begin(), ops.end(), [&](int p, int q) { return x[p] < x[q]; });
    // Clusters of operators that must stand side by side, merged until none overlaps the next.
    struct Cluster
    {
      std::vector<int> ops;
      double wanted;
    };
    std::vector<Cluster> clusters;
    for (int op : ops) clusters.push_back({{op}, x[op]});
    const auto place = [&](const Cluster& c) {
      const double first = c.wanted - 0.5 * (c.ops.size() - 1) * m.columnPitch;
      for (size_t i = 0; i < c.ops.size(); ++i) x[c.ops[i]] = first + i * m.columnPitch;
    };
    for (bool merged = true; merged;)
    {
      merged = false;
      for (const Cluster& c : clusters) place(c);
      for (size_t i = 0; i + 1 < clusters.size(); ++i)
        if (x[clusters[i + 1].ops.front()] - x[clusters[i].ops.back()] < m.columnPitch - 1e-9)
        {
          Cluster& p = clusters[i];
          const Cluster& q = clusters[i + 1];
          const double n = static_cast<double>(p.ops.size() + q.ops.size());
          p.wanted = (p.wanted * p.ops.size() + q.wanted * q.ops.size()) / n;
          p.ops.insert(p.ops.end(), q.ops.begin(), q.ops.end());
          clusters.erase(clusters.begin() + static_cast<long>(i) + 1);
          merged = true;
          break;
        }
    }
  }

  // Vertical placement: rows, the output line and the feedback loop above D, centred as one block.
  const double loopAbove = (row[D] == numRows - 1) ? m.loopRise : 0.0;
  const double block = loopAbove + (numRows - 1) * m.rowPitch + m.height + m.outputGap;
  const double top = std::round(0.5 * (height - block)) + loopAbove;
  for (int op = 0; op < kNumOperators; ++op)
  {
    OperatorBox& box = diagram.boxes[op];
    box.row = row[op];
    // Whole-pixel corners keep the fills sharp; with an odd width the centre falls on a half pixel, where a
    // one-pixel line is sharp too.
    const double maxL = width - m.width - (op == D ? m.loopReach + 1.0 : 1.0);
    box.l = std::clamp(std::round(x[op] - 0.5 * m.width), 1.0, maxL);
    box.t = top + (numRows - 1 - row[op]) * m.rowPitch;
    box.r = box.l + m.width;
    box.b = box.t + m.height;
  }
  diagram.outputY = top + (numRows - 1) * m.rowPitch + m.height + m.outputGap - 0.5;
  return diagram;
}

} // namespace norvo::svggen
