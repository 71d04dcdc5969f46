#include "ui/widgets/StatusBar.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace tessaly {

namespace {
constexpr int kIconSize = 16;
constexpr int kPanePadding = 10;
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    // The frame has no sizing border; the grip would invite a resize the frame does not offer.
    setSizeGripEnabled(false);

    texts_ = {QString(), QStringLiteral("WW"), QStringLiteral("CAP"), QStringLiteral("NUM"),
              QStringLiteral("SCRL")};
    for (int i = 0; i < PaneCount; ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        panes_[i] = label;
        if (i == MessagePane) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            addWidget(label, 1);
        } else {
            addPermanentWidget(label);
        }
        setPaneText(i, texts_[i]);
    }
    // The lock-key indicators are drawn greyed: the state of the keys is not readable in the
    // same way on every desktop, and a wrong "on" would mislead more than a neutral pane.
    for (int i : {CapsLockPane, NumLockPane, ScrollLockPane}) panes_[i]->setEnabled(false);
}

QString StatusBar::paneText(int pane) const {
    return pane >= 0 && pane < PaneCount ? texts_[pane] : QString();
}

void StatusBar::setPaneText(int pane, const QString& text) {
    if (pane < 0 || pane >= PaneCount) return;
    texts_[pane] = text;
    if (!hasIcon_[pane]) panes_[pane]->setText(text);
    fitPaneWidth(pane);
}

void StatusBar::setPaneIcon(int pane, const QIcon& icon) {
    if (pane < 0 || pane >= PaneCount) return;
    hasIcon_[pane] = !icon.isNull();
    if (hasIcon_[pane])
        panes_[pane]->setPixmap(icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    else
        panes_[pane]->setText(texts_[pane]);
    fitPaneWidth(pane);
}

bool StatusBar::paneHasIcon(int pane) const {
    return pane >= 0 && pane < PaneCount && hasIcon_[pane];
}

QLabel* StatusBar::paneWidget(int pane) const {
    return pane >= 0 && pane < PaneCount ? panes_[pane] : nullptr;
}

void StatusBar::fitPaneWidth(int pane) {
    if (pane == MessagePane) return;
    const int textWidth = QFontMetrics(panes_[pane]->font()).horizontalAdvance(texts_[pane]);
    const int iconWidth = hasIcon_[pane] ? kIconSize : 0;
    panes_[pane]->setMinimumWidth(std::max(textWidth, iconWidth) + kPanePadding);
}

}  // namespace tessaly
