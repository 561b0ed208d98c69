#pragma once
// In the child of a death test: closes the out-of-memory message box once its English texts are
// checked; wrong texts end the child with exit code 1 instead of 253.
void WatchForOutOfMemoryBox();

