#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvohost {

// A channel message at a time in seconds.
struct TimedMidi {
  double seconds;
  uint8_t status, data1, data2;
};

// Reads a standard MIDI file (format 0 or 1) into channel messages in time order,
// following the file's tempo map. Returns false with a reason on a malformed file.
bool ReadMidiFile(const std::string& path, std::vector<TimedMidi>& out, std::string& error);
bool ParseMidiFile(const std::vector<uint8_t>& bytes, std::vector<TimedMidi>& out, std::string& error);

// Writes a format-0 file with 480 ticks per quarter at 120 BPM.
bool WriteMidiFile(const std::string& path, const std::vector<TimedMidi>& events);

} // namespace norvohost
