/*
 * Maps selector rows to frequency-input numbers and back, in two list lengths that agree on the
 * first four rows. The directions must be changed together: row 2 gives input 3, and input 3 must
 * give row 2 again.
 */
#include "lib/ui/FreqInputIndex.h"

namespace {
constexpr uint8_t kNone = 0xFF;
}

uint8_t freqInputFromIndex4(uint8_t index)
{
    static constexpr uint8_t table[] = {0, 1, 3, 4};
    return index < 4 ? table[index] : kNone;
}

uint8_t freqInputFromIndex5(uint8_t index)
{
    static constexpr uint8_t table[] = {0, 1, 3, 4, 5};
    return index < 5 ? table[index] : kNone;
}

uint8_t freqInputToIndex4(uint8_t freqInput)
{
    switch (freqInput) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return kNone;
    }
}

// Inverse of freqInputFromIndex5(): input 5 gives row 4 here but kNone in freqInputToIndex4().
uint8_t freqInputToIndex(uint8_t freqInput)
{
    switch (freqInput) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    default:
        return kNone;
    }
}
