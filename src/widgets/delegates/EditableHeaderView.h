#pragma once
// A header whose section titles are numbers edited in place (map axes'
// breakpoints): a double click opens a number editor over the section, bounded
// by its neighbours' values; the edited text goes back as the section's header data.
// The model answers Qt::EditRole (value) and Qt::UserRole (decimals).

#include <QHeaderView>

class EditableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit EditableHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void editSection(int section);
};
