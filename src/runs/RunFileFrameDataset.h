#pragma once
// One kind of frame dataset: its name in "/frames", its record type and whether
// a run may lack it.

class RunFileFrameType;

struct RunFileFrameDataset
{
    const char* name;
    RunFileFrameType* type;
    bool optional;
};
