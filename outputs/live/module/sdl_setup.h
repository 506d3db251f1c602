// What every use of SDL in the module does first, and its errors.
#pragma once

#include <cstddef>
#include <string>

namespace live {

// SDL must leave SIGINT and SIGTERM to the program: by default it turns
// them into events that nobody here reads.
void PrepareSdl();

// SDL's last error, never empty.
std::string SdlFailure();

// Copies SDL's last error into reason (terminated, at most size bytes).
void CopySdlError(char* reason, std::size_t size);

}  // namespace live
