#pragma once

#include <string>
#include <vector>

namespace norvohost {

// Writes interleaved stereo samples as a 32-bit float WAV file.
bool WriteWavFile(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate);

// Reads a PCM (16/24/32-bit) or float WAV file into interleaved floats.
bool ReadWavFile(const std::string& path, std::vector<float>& interleaved, int& channels, int& sampleRate);

} // namespace norvohost
