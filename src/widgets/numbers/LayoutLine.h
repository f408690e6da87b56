#pragma once

#include <QFrame>

// Thin horizontal line that separates groups of fields in a form.
class LayoutLine : public QFrame
{
    Q_OBJECT

public:
    explicit LayoutLine(QWidget* parent = nullptr);
};
