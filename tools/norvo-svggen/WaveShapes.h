#pragma once
// One cycle of each waveform the pictures show, computed from the same formulas as the synth's tables: the fifteen
// operator waveforms as their richest band at 48 kHz, and the LFO shapes; the noise is the engine's own table.

#include <vector>

namespace norvo::svggen {

constexpr int kNumOperatorWaves = 15;
constexpr int kOperatorTableSize = 8192;
/** Harmonics of the richest band at 48 kHz: (int)(48000 / (3 * 20) + 0.5). */
constexpr int kOperatorHarmonics = 800;

constexpr int kNumLfoWaves = 6;
constexpr int kLfoTableSize = 1024;

/** kOperatorTableSize samples of operator waveform `family` (0 Sine, 1 Saw, 2 Square, 3 Triangle, 4 Tx2 ... 14 Tx12);
 *  empty outside 0..14. */
std::vector<double> OperatorWave(int family);

/** The LFO shape `shape` (0 sine, 1 saw, 2 square, 3 triangle: kLfoTableSize samples; 4 sample and hold: a fixed
 *  run of held values; 5 Perlin: the engine's noise table, PerlinOsc::mSamples); empty outside 0..5. */
std::vector<double> LfoWave(int shape);

} // namespace norvo::svggen
