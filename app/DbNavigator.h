#pragma once

#include <QWidget>

#include <array>

class QToolButton;

// The navigator bar: first, prior, next, last, insert, delete, refresh.
// Its buttons take no focus and show no hints; the window carries out their
// actions.
class DbNavigator : public QWidget {
    Q_OBJECT

  public:
    enum Action { First, Prior, Next, Last, Insert, Delete, Refresh };
    static constexpr int kActionCount = 7;

    explicit DbNavigator(QWidget* parent);
    QToolButton* Button(Action action) const { return buttons_[action]; }

  signals:
    void Clicked(DbNavigator::Action action);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::array<QToolButton*, kActionCount> buttons_{};
};
