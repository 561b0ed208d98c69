#include "values/BinaryFile.h"

uint8_t FileErrorFlag = 0;
