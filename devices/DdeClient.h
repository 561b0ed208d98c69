#pragma once
#include <windows.h>

// DDE conversations.
// Every operation tolerates a service that never started.
namespace DdeClient {

void ClearTables();
// WM_DDE_ACK from another window: while discovery runs, the reply is recorded.
void RecordAck(HWND sender, LPARAM lParam);

}  // namespace DdeClient
