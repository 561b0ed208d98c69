#include "devices/DdeClient.h"

namespace DdeClient {

void ClearTables() {}

}  // namespace DdeClient
