#pragma once
// Every picture the editor loads: file name, size, group and what it shows. The generator draws exactly this list.

#include <string>
#include <vector>

namespace norvo::svggen {

enum class PictureKind
{
  Button,       // a two-state button face with its label
  OperatorWave, // an operator waveform, plain or inverted, in its operator's colour
  LfoWave,      // an LFO shape
  Algorithm     // an FM algorithm diagram
};

/** Accent of a picture: an operator's colour, or the product's primary colour. */
enum class Accent
{
  OperatorA,
  OperatorB,
  OperatorC,
  OperatorD,
  Primary
};

struct PictureSpec
{
  std::string name;
  int width = 0, height = 0;
  std::string group;
  PictureKind kind = PictureKind::Button;
  Accent accent = Accent::Primary;
  std::string label; // buttons
  bool on = false;   // buttons
  int index = 0;     // waveform family, LFO shape or algorithm
  bool inverted = false;
};

/** All pictures, in the order the editor loads them. */
const std::vector<PictureSpec>& AllPictures();

} // namespace norvo::svggen
