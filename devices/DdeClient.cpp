/*
 * Both functions return at once and leave all state untouched.
 */
#include "devices/DdeClient.h"

namespace DdeClient {

void ClearTables() {}
void RecordAck(HWND, LPARAM) {}

}  // namespace DdeClient
