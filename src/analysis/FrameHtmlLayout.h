#pragma once
// HTML laid out as a report lays it out in a frame: on the frame's device, in
// the report's font, as wide as the frame. Tables wider than that overflow it,
// as they do on the page.

#include "analysis/RunTableFrame_t.h"

#include <QSizeF>
#include <QString>

class FrameHtmlLayout
{
public:
    // In pixels of the frame's device.
    static QSizeF size(const QString& html, const RunTableFrame_t& frame);
};
