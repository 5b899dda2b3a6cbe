#pragma once
// The sixteen FM routings and where their diagrams put the operator boxes: carriers side by side on the bottom row
// above the output line, every modulator one row above the highest operator it modulates, near the middle of its
// targets.

#include <array>
#include <vector>

namespace norvo::svggen {

constexpr int kNumAlgorithms = 16;
constexpr int kNumOperators = 4; // A, B, C, D

struct Route
{
  int source, target; // operators 0..3; D (3) also modulates itself in every algorithm
};

struct Algorithm
{
  std::vector<Route> routes; // without the feedback of D
  std::array<bool, kNumOperators> carrier{};
};

/** Algorithm a (0..15), as the synth routes it. */
const Algorithm& AlgorithmRouting(int a);

struct BoxMetrics
{
  double width = 11, height = 10;
  double columnPitch = 15; // centre to centre, side by side
  double rowPitch = 16;    // top to top
  double outputGap = 5;    // carrier bottoms to the output line
  double loopRise = 3;     // room the feedback loop takes above D
  double loopReach = 3;    // and beside it
};

struct OperatorBox
{
  int row = 0;        // 0: carriers
  double l = 0, t = 0; // top-left corner, whole pixels
  double r = 0, b = 0;
  double Cx() const { return 0.5 * (l + r); }
  double Cy() const { return 0.5 * (t + b); }
};

struct AlgorithmDiagram
{
  std::array<OperatorBox, kNumOperators> boxes;
  int numRows = 0;
  double outputY = 0; // centre line of the output
};

/** Lays out algorithm a in a picture of width x height. */
AlgorithmDiagram LayoutAlgorithm(int a, double width, double height, const BoxMetrics& m = {});

} // namespace norvo::svggen
