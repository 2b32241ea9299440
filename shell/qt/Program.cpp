#include "shell/qt/Program.h"

#include "assembler/SynPicoBlaze.h"

tarvik::TSynPicoBlaze& SynPicoBlaze()
{
    static tarvik::TSynPicoBlaze object;
    return object;
}
