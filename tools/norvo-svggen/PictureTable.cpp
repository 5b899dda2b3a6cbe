#include "PictureTable.h"

#include <array>
#include <cstdio>

namespace norvo::svggen {

namespace {

constexpr std::array<const char*, 4> kColourWords = {"yellow", "lilac", "green", "pink"};
constexpr std::array<const char*, 15> kOperatorWaveWords = {"sine", "saw", "square", "tri", "tx2",  "tx3",  "tx4", "tx5",
                                                            "tx6",  "tx7", "tx8",    "tx9", "tx10", "tx11", "tx12"};
constexpr std::array<const char*, 6> kLfoWaveWords = {"sine", "saw", "square", "tri", "sh", "perlin"};

Accent OperatorAccent(int op) { return static_cast<Accent>(op); }

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// "button_<word>_<on|off>[_<colour>]_<w>x<h>.svg"
PictureSpec Button(const std::string& group, const std::string& word, const std::string& label, bool on, int w, int h,
                   int op = -1)
{
  PictureSpec p;
  p.name = "button_" + word + (on ? "_on" : "_off") + (op >= 0 ? std::string("_") + kColourWords[op] : "") + "_" +
           Size(w, h) + ".svg";
  p.width = w;
  p.height = h;
  p.group = group;
  p.kind = PictureKind::Button;
  p.accent = op >= 0 ? OperatorAccent(op) : Accent::Primary;
  p.label = label;
  p.on = on;
  return p;
}

// Both states of a button, in the order given (the editor loads some pairs on first, some off first).
void AddPair(std::vector<PictureSpec>& list, bool onFirst, const std::string& group, const std::string& word,
             const std::string& label, int w, int h, int op = -1)
{
  list.push_back(Button(group, word, label, onFirst, w, h, op));
  list.push_back(Button(group, word, label, !onFirst, w, h, op));
}

std::vector<PictureSpec> Build()
{
  std::vector<PictureSpec> list;
  AddPair(list, false, "MPE switch", "mpe", "MPE", 36, 18);

  const char* tabLetters[4] = {"A", "B", "C", "D"};
  for (int op = 0; op < 4; ++op) AddPair(list, true, "operator tabs", tabLetters[op], tabLetters[op], 26, 18, op);

  for (int op = 0; op < 4; ++op)
    for (int inverted = 0; inverted < 2; ++inverted)
      for (int family = 0; family < 15; ++family)
      {
        PictureSpec p;
        p.name = std::string("wave_") + kOperatorWaveWords[family] + "_" + kColourWords[op] +
                 (inverted ? "_inv" : "") + "_80x30.svg";
        p.width = 80;
        p.height = 30;
        p.group = "operator waveforms";
        p.kind = PictureKind::OperatorWave;
        p.accent = OperatorAccent(op);
        p.index = family;
        p.inverted = inverted != 0;
        list.push_back(p);
      }

  for (int shape = 0; shape < 6; ++shape)
  {
    PictureSpec p;
    p.name = std::string("wave_") + kLfoWaveWords[shape] + "_80x30.svg";
    p.width = 80;
    p.height = 30;
    p.group = "LFO waveforms";
    p.kind = PictureKind::LfoWave;
    p.index = shape;
    list.push_back(p);
  }

  for (int op = 0; op < 4; ++op) AddPair(list, false, "inverse switches", "inv", "INV", 20, 14, op);

  for (const char* word : {"sus", "loop"})
  {
    const std::string label = word == std::string("sus") ? "SUS" : "LOOP";
    AddPair(list, true, "sustain and loop buttons", word, label, 26, 14);
    for (int op = 0; op < 4; ++op) AddPair(list, true, "sustain and loop buttons", word, label, 26, 14, op);
  }

  AddPair(list, false, "operator link", "link", "LINK", 26, 14);

  for (int a = 0; a < 16; ++a)
  {
    PictureSpec p;
    char name[32];
    std::snprintf(name, sizeof name, "fm_alg_%02d.svg", a + 1);
    p.name = name;
    // The algorithm selector shows its picture between two 18-pixel arrows, 8 pixels below its top and 2 above its
    // bottom: 100 x 80 less those margins.
    p.width = 64;
    p.height = 70;
    p.group = "algorithms";
    p.kind = PictureKind::Algorithm;
    p.index = a;
    list.push_back(p);
  }

  AddPair(list, true, "numbered tabs", "1", "1", 26, 18);
  AddPair(list, true, "numbered tabs", "2", "2", 26, 18);
  AddPair(list, false, "LFO sync and free", "sync", "SYNC", 26, 14);
  AddPair(list, false, "LFO sync and free", "free", "FREE", 26, 14);
  AddPair(list, true, "matrix pages", "1-4", "1-4", 26, 18);
  AddPair(list, true, "matrix pages", "5-8", "5-8", 26, 18);
  AddPair(list, true, "chorus stages", "I", "I", 26, 26);
  AddPair(list, true, "chorus stages", "II", "II", 26, 26);
  AddPair(list, true, "delay and reverb tabs", "delay", "DELAY", 36, 14);
  AddPair(list, true, "delay and reverb tabs", "reverb", "REVERB", 36, 14);
  AddPair(list, true, "mono and converter switches", "mono", "MONO", 30, 14);
  AddPair(list, true, "mono and converter switches", "dac", "DAC", 30, 14);
  return list;
}

} // namespace

const std::vector<PictureSpec>& AllPictures()
{
  static const std::vector<PictureSpec> list = Build();
  return list;
}

} // namespace norvo::svggen
