#pragma once
// Memory hints for large buffers that are filled once from start to end.
#include <cstddef>

// Asks the system to back the buffer with large pages where it can, so that filling hundreds of megabytes
// takes a few hundred page faults instead of tens of thousands. Only a hint: nothing changes when refused.
void AdviseLargeBuffer(void* pData, size_t bytes);
