#pragma once

// Still picture of the current patch for the editor's waveform panel: the
// four operators with their routing, over two cycles of an operator at ratio
// 1, normalised to a peak of 1. Main thread only.

#include <memory>

class GlobalParams;
struct OpParams;

class Waveform
{
public:
  /** Writes each operator's display step for numPoints and renders once.
   *  numPoints below 1 gives an empty picture. */
  Waveform(GlobalParams* params, int numPoints);
  virtual ~Waveform();
  Waveform(const Waveform&) = delete;
  Waveform& operator=(const Waveform&) = delete;

  /** Renders the picture from the model. */
  void Update();

  int GetNumPoints() const { return mNumPoints; }
  /** The last render, mNumPoints values in -1..1 (null when empty). */
  const double* GetPoints() const { return mPoints.get(); }

  struct OscRecord
  {
    OpParams* params = nullptr;
    float phase = 0.f; // 0 <= phase < 8192
    int band = 0;
  };

  GlobalParams* mParams;
  OscRecord mOsc[4];
  int mNumPoints;
  std::unique_ptr<double[]> mPoints;
};
