/*
 * Shows a row of text panels on a status bar and keeps status tips from covering them. FPanels
 * holds a label and a requested width per panel; adding a panel or changing a width runs
 * UpdatePanelSizes over the row. An event filter on the surrounding window swallows the tips, and
 * WatchWindow moves it whenever the bar may have changed windows.
 */
#include "controls/kxstsbar.h"

#include <QEvent>
#include <QLabel>

TkxStatusBar::TkxStatusBar(QWidget* AParent) : QStatusBar(AParent) {
    setSizeGripEnabled(false);
    WatchWindow();
}

TkxStatusBar::~TkxStatusBar() {
    // FWatched is a QPointer and is null if the window was destroyed first.
    if (FWatched) FWatched->removeEventFilter(this);
}

int TkxStatusBar::AddPanel(int Width, Qt::Alignment Alignment) {
    const int index = PanelCount();
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Panel%1").arg(index));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    // The last panel takes the rest of the bar: the one before it gives up its stretch.
    if (index > 0) {
        QLabel* previous = FPanels.last().Label;
        // QStatusBar takes the stretch only on insertion, so the label is removed and put back at
        // its old place with stretch 0. removeWidget hides it, hence the show().
        removeWidget(previous);
        insertPermanentWidget(index - 1, previous, 0);
        previous->show();
    }
    // Permanent: a message shown on the bar never hides a panel.
    addPermanentWidget(label, 1);
    FPanels.append({label, Width});
    UpdatePanelSizes();
    return index;
}

QLabel* TkxStatusBar::Panel(int Index) const {
    return Index >= 0 && Index < PanelCount() ? FPanels.at(Index).Label : nullptr;
}

QString TkxStatusBar::PanelText(int Index) const {
    const QLabel* label = Panel(Index);
    return label ? label->text() : QString();
}

void TkxStatusBar::SetPanelText(int Index, const QString& Text) {
    if (QLabel* label = Panel(Index)) label->setText(Text);
}

int TkxStatusBar::PanelWidth(int Index) const {
    // The requested width; the last panel may be shown wider.
    return Panel(Index) ? FPanels.at(Index).Width : 0;
}

void TkxStatusBar::SetPanelWidth(int Index, int Width) {
    if (!Panel(Index)) return;
    FPanels[Index].Width = Width;
    UpdatePanelSizes();
}

Qt::Alignment TkxStatusBar::PanelAlignment(int Index) const {
    const QLabel* label = Panel(Index);
    // Drops the vertical centring that the setters add.
    return label ? label->alignment() & Qt::AlignHorizontal_Mask : Qt::Alignment();
}

void TkxStatusBar::SetPanelAlignment(int Index, Qt::Alignment Alignment) {
    if (QLabel* label = Panel(Index))
        label->setAlignment((Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

bool TkxStatusBar::ExecuteAction(QAction*) {
    return false;
}

bool TkxStatusBar::event(QEvent* Event) {
    // Show is needed too: when a parent of the bar is moved to another window, the bar itself gets
    // no ParentChange.
    if (Event->type() == QEvent::ParentChange || Event->type() == QEvent::Show) WatchWindow();
    return QStatusBar::event(Event);
}

bool TkxStatusBar::eventFilter(QObject* Watched, QEvent* Event) {
    // A status tip that reaches the window would become the bar's message; it ends here.
    if (Watched == FWatched && Event->type() == QEvent::StatusTip) return true;
    return QStatusBar::eventFilter(Watched, Event);
}

void TkxStatusBar::WatchWindow() {
    // Without a parent this is the bar itself, until one of the events above brings a real window.
    QWidget* target = window();
    if (target == FWatched) return;
    if (FWatched) FWatched->removeEventFilter(this);
    FWatched = target;
    if (FWatched) FWatched->installEventFilter(this);
}

void TkxStatusBar::UpdatePanelSizes() {
    for (int i = 0; i < PanelCount(); ++i) {
        QLabel* label = FPanels[i].Label;
        const bool last = i == PanelCount() - 1;
        if (last) {
            // For the last panel the width is a lower bound only.
            label->setMinimumWidth(FPanels[i].Width);
            label->setMaximumWidth(QWIDGETSIZE_MAX);
            label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        } else {
            label->setFixedWidth(FPanels[i].Width);
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        }
    }
}
