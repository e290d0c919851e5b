#pragma once
// The line reader shared by the ped tables in DATA (PED.DAT, PEDSTATS.DAT): the file is
// read whole (at most kPedDataFileSize bytes), split at line feeds, tabs, carriage
// returns and commas become blanks, leading blanks go, and empty lines and lines that
// start with "#" are skipped. Anything cut off is reported in one log line. mainThread only.

#include <cstdint>

enum : int32_t {
    kPedDataFileSize = 16384,
    kPedDataLineSize = 256,  // a line holds at most 255 characters
    kPedDataWordSize = 32,   // a first word (type, keyword, stats name) holds at most 31
};

// Calls visit for every row of DATA/<fileName> in file order; visit returns false to
// stop early. A file that cannot be opened yields no rows and no log line. Returns the
// number of rows visited.
int32_t PedDataFile_ForEachRow(const char* fileName, bool (*visit)(const char* row, void* context), void* context);
