#pragma once
// Sounds from WAV files.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kalprog/MediaSections.h"

// A RIFF WAVE file's fmt and data chunks (other chunks skipped, odd chunks padded). PCM: 1 or 2
// channels of 8 or 16 bits, the data chunk's samples. Any other format: the fmt record as a
// WAVEFORMATEX whose extra-size word counts the bytes of the chunk behind its first 18 (0 for a
// 16-byte chunk), followed by the data chunk. The rate stays as the file gives it. False with a
// message when the file cannot be taken.
bool DecodeWaveFile(const std::vector<uint8_t>& bytes, SoundConstant& sound, std::string& error);
