#pragma once

// The named sounds the benchmark renders: parameter changes, in the
// parameters' own units, on top of the Init sound. The reference renders
// (tests/engine) render `full` too, so what is measured is what is checked.

#include <string>
#include <utility>
#include <vector>

struct BenchPatch
{
  std::string mName;
  std::string mDescription;
  std::vector<std::pair<int, double>> mChanges; // (parameter index, value)
};

/** "init", "fm4" and "full", in that order. */
const std::vector<BenchPatch>& BenchPatches();

/** The patch with this name, or null. */
const BenchPatch* FindBenchPatch(const std::string& name);
