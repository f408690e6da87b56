#pragma once

class Unit;

// Display and entry setup of one side of a 1-D map.
struct Map1DAxis
{
    const Unit* unit = nullptr;
    int decimals = 0;
};
