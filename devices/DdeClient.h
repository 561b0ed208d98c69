#pragma once

// DDE conversations.
// Every operation tolerates a service that never started.
namespace DdeClient {

void ClearTables();

}  // namespace DdeClient
