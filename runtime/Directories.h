#pragma once

#include "values/Text.h"

// Creates one directory (leading blanks, trailing blanks and backslashes ignored); true when it
// exists afterwards.
bool CreateSingleDirectory(const Text& path);

// Creates a directory with every missing parent; true when it exists afterwards.
bool CreateDirectoryPath(const Text& path);
