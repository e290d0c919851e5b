#pragma once
// The loaders of the game's plain data files. mainThread only.

#include <cstdint>

class CFileLoader
{
public:
    // The next line of an open data file, at most 255 characters (a longer line goes
    // on as the next one), with every control character and "," turned into a blank
    // and leading blanks skipped; null at end of file. The text lives in one static
    // buffer shared by every caller until the next call.
    static char* ReadDataLine(int32_t handle);

    // The list of texture databases (renderer start-up, "DATA\\TEXDB.DAT"): every line
    // "TEXDB <name>" opens the database <name> under the data folder; other lines are
    // ignored. A missing list opens none (logged).
    static void LoadTextureDatabases(const char* path);
};
