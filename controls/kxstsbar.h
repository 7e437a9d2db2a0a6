#pragma once
// The main window's status bar: panels side by side, each with its text, width and alignment,
// the last one taking the rest of the bar. The status tips of actions, menus and tool buttons
// never reach it, so the texts the program writes into the panels stay.

#include <QList>
#include <QPointer>
#include <QStatusBar>
#include <QString>

class QAction;
class QLabel;

class TkxStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TkxStatusBar(QWidget* AParent = nullptr);
    ~TkxStatusBar() override;

    // Adds a panel at the end and returns its index.
    int AddPanel(int Width, Qt::Alignment Alignment = Qt::AlignLeft);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    // The label that shows panel Index (objectName "Panel<Index>").
    QLabel* Panel(int Index) const;

    QString PanelText(int Index) const;
    void SetPanelText(int Index, const QString& Text);
    int PanelWidth(int Index) const;
    void SetPanelWidth(int Index, int Width);
    Qt::Alignment PanelAlignment(int Index) const;
    void SetPanelAlignment(int Index, Qt::Alignment Alignment);

    // The bar takes nothing from an action; false: the action was not handled here.
    bool ExecuteAction(QAction* Action);

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Moves the status-tip filter to the window the bar is now on.
    void WatchWindow();
    // Fixed widths for every panel but the last, which stretches.
    void UpdatePanelSizes();

    struct TPanel {
        QLabel* Label = nullptr;
        int Width = 0;
    };
    QList<TPanel> FPanels;
    QPointer<QWidget> FWatched;
};
