#pragma once
// Settling a window's layouts before its first expose.

// Delivers the posted layout requests, pass after pass, until a pass delivers none
// (at most 16 passes). A tab widget places its bar and pane only once shown, and
// every layout that changes posts a request to its parent's; called right after a
// window is shown, the chain ends before the first paint, so the window is painted
// once, in its final layout, instead of twice.
void settlePostedLayouts();
