#pragma once
#include <windows.h>

#include <cstdint>

// Start-up: builds the runtime palette, unpacks the colour cube from the resource "LOADER" and
// builds the tables derived from the palette. False when the resource is missing.
bool InitPalette();

// Deletes the palette handle; harmless when it was never made.
void DeletePalette();
