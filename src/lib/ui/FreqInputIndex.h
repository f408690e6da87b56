#pragma once
// Selector position <-> frequency-input number. Input 2 (engine speed) is
// never offered: 4-entry selectors offer inputs 0, 1, 3, 4; 5-entry ones also 5.
// A value outside a table gives 0xFF, which no selector or input uses.

#include <cstdint>

uint8_t freqInputFromIndex4(uint8_t index);
uint8_t freqInputFromIndex5(uint8_t index);
uint8_t freqInputToIndex4(uint8_t freqInput);
uint8_t freqInputToIndex(uint8_t freqInput);
