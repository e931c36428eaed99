// Handing the CPU back to the benchmark core in a clean vector state.
#pragma once

// Qt's vectorised routines (the raster paint among them) can return with the
// upper halves of the AVX registers still in use. Until something clears
// them, the SSE code that follows runs slower: the cipher, zlib and memcpy of
// the next transforms lost 8 to 10 % of a round to it. The shell calls this
// wherever control goes from Qt back to the core. One instruction on CPUs
// with AVX; nothing on others.
void ClearUpperVectorState();
