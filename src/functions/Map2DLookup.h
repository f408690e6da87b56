#pragma once

struct Map2D;

// Bilinear lookup in a 2-D map. Keeps the bracket found last, so samples of a run
// taken one after the other move it a step at a time instead of searching.
struct Map2DLookup
{
    const Map2D* map = nullptr;
    int cachedColumn = 0;
    int cachedRow = 0;

    explicit Map2DLookup(const Map2D* owner = nullptr)
        : map(owner)
    { }

    // x on the X axis (columns), y on the Y axis (rows). NaN for a NaN input or an
    // empty axis; constant beyond the edges.
    double valueAt(double x, double y);
};
