#pragma once
// A stand-in for the main window in tests: an MDI area, the current-connection combo, a task
// bar, its own editor settings and a few actions with built-in keys. GlobalMainWindow points
// at it while it lives, and it makes the connection registry when there is none.

#include <QHash>
#include <memory>
#include <QKeySequence>
#include <QMainWindow>

#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"

class QMdiArea;
class QMdiSubWindow;

namespace kxtest {

class TFakeMainWindow : public QMainWindow, public TfrmMainIntf {
    Q_OBJECT
public:
    // Built-in keys: actEditFind Ctrl+F, actEditFindNext F3, actNew Ctrl+N, actEditDelete Del,
    // actDelete Del, actViewSQL Ctrl+S, actOpenDataTop PgDn, actEditJump none.
    explicit TFakeMainWindow(QWidget* Parent = nullptr);
    ~TFakeMainWindow() override;

    // Adds (or replaces) an action of that name with that built-in key.
    QAction* AddAction(const QString& Name, const QKeySequence& Key = QKeySequence());
    // Shows Form as an MDI child.
    QMdiSubWindow* AddChild(QWidget* Form);
    // Adds an item for a connection window to cmbDBName (not selected).
    void AddConnection(TfrmObjectIntf* Window, const QString& Caption);

    QWidget* Form() override;
    QMdiArea* mdiArea() const override { return FMdiArea; }
    QList<QWidget*> MDIChildren() override;
    QWidget* FindWindow(const QMetaObject* AClass, const QString& ACaption, bool ShowWindow) override;
    TfrmObjectIntf* CurrentForm() override;
    QComboBox* cmbDBName() override;
    TkxMemoProp& prpEditor() override;
    QMenu* popEditor() override;
    QAction* Action(const QString& Name) override;
    QTabBar* pagTaskBar() override;
    const TImageList* imgMain() override;
    const TImageList* imgButton() override;
    TkxPrintdata& prtData() override;

private:
    QMdiArea* FMdiArea;
    QComboBox* FDBName;
    QMenu* FPopEditor;
    QTabBar* FTaskBar;
    TkxMemoProp FEditor;
    std::unique_ptr<TkxPrintdata> FPrintData;
    QHash<QString, QAction*> FActions;
    bool FOwnsRegistry = false;
};

}  // namespace kxtest
