#pragma once
// Shows the program-wide input-channel table and ticks its channels every
// 10 ms. No screen of this edition hosts it yet; a host calls setupView.

#include <QWidget>

class QTableView;
class QTimer;

class InputChannelsManager : public QWidget
{
    Q_OBJECT
public:
    static constexpr int TickMs = 10;

    explicit InputChannelsManager(QWidget* parent = nullptr);
    ~InputChannelsManager() override;

    void setupView();

    QTableView* view() const { return tableView; }
    QTimer* tickTimer() const { return timer; }

private:
    QTableView* tableView = nullptr;
    QTimer* timer = nullptr;
};
