#pragma once
// The frame's status bar: five panes in a row, left to right
//   message pane (stretches) | icon pane | CAP | NUM | SCRL
// The icon pane's text is "WW": it only gives the pane its width, the pane shows its icon.

#include <QIcon>
#include <QStatusBar>
#include <QString>
#include <array>

class QLabel;

namespace tessaly {

class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    enum Pane { MessagePane = 0, IconPane, CapsLockPane, NumLockPane, ScrollLockPane, PaneCount };

    explicit StatusBar(QWidget* parent = nullptr);

    QString paneText(int pane) const;
    void setPaneText(int pane, const QString& text);
    // Shows the icon at 16 x 16 pixels in the pane.
    void setPaneIcon(int pane, const QIcon& icon);
    bool paneHasIcon(int pane) const;
    QLabel* paneWidget(int pane) const;

  private:
    void fitPaneWidth(int pane);

    std::array<QString, PaneCount> texts_;
    std::array<QLabel*, PaneCount> panes_{};
    std::array<bool, PaneCount> hasIcon_{};
};

}  // namespace tessaly
