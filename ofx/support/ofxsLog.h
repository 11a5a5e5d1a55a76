// Diagnostics log. It writes only to a log file that has been opened, and the
// bundles never open one, so in practice it is silent.
#pragma once

namespace OFX {
namespace Log {
bool open();
void close();
void print(const char* format, ...);
}  // namespace Log
}  // namespace OFX
