#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Real files for the tests, written and read through handles of their own.
using Bytes = std::vector<uint8_t>;

// Creates or replaces the file (no sharing while it is written); fails the test when it cannot.
void WriteWholeFile(const std::string& path, const Bytes& bytes);

// Reads the file through a second handle, while the engine may hold it open; empty when missing.
Bytes ReadWholeFile(const std::string& path);
