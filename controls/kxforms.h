#pragma once
// TkxForm: the base of every child window. It binds the window to a connection window (its
// owner), whose connection its queries use; registers it under the owner's session; gives it a
// task-bar tab; asks before closing a window with changes; and answers WM_DBLISTCHANGED and
// WM_REFRESHLIST.
//
// Windows are made with CreateForm<T>(AOwner, ...): the constructors build the controls, then
// the editors get their settings, the queries their owner's connection and the window its
// stored placement (a constructor cannot call the derived LoadWindowSettings itself).

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <utility>

class QComboBox;
class QPainter;
class QTabWidget;
class TfrmObjectIntf;

enum class TSourceMode { smShow, smText };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TkxForm : public QWidget {
    Q_OBJECT
public:
    // AOwner: a connection window, the main window (its current connection becomes the owner)
    // or another TkxForm (whose owner is taken); anything else gives no owner.
    explicit TkxForm(QObject* AOwner);
    ~TkxForm() override;

    // Runs once after the whole construction (CreateForm calls it).
    void AfterConstruction();

    // nullptr once the owner's window is gone.
    TfrmObjectIntf* OwnerForm() const { return FOwnerWidget ? FOwnerForm : nullptr; }
    // A different owner re-binds every query of the window to the owner's connection.
    void SetOwnerForm(TfrmObjectIntf* Value);

    int ObjType() const { return FObjType; }
    void SetObjType(int Value);
    bool IsNew() const { return FIsNew; }
    // Always calls ChangedIsNew.
    void SetIsNew(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    bool UseLowerName() const { return FUseLowerName; }
    qint32 FormID() const { return FFormID; }
    QTabWidget* PageControl() const { return FPageControl; }

    TSourceMode SourceMode = TSourceMode::smShow;

    // The task-bar tab's text: up to 16 characters whole, longer ones as their first 14 and
    // "…". Empty, and dropped when set, while the window has no tab.
    QString TaskCaption() const;
    void SetTaskCaption(const QString& Value);
    // Registers the window under its owner's session and gives it its task-bar tab.
    void CreateTaskButton();
    void SetTaskIcon(int ImageIndex);

    // The prefix generated SQL puts before an object of schema ASchema: "" or the quoted name
    // and "."; in script mode the script option Owner decides against ACompareSchema.
    QString GetSchemaPrefix(const QString& ASchema) const;
    QString GetSchemaPrefixEx(const QString& ASchema, const QString& ACompareSchema) const;

    // The first item of a connection combo whose connection window has SessionID; -1 for none.
    static int GetItemIndexHasSessionID(const QComboBox* comboBox, int SessionID);
    // After an owner change: the registry entry, the main window's connection combo and the
    // task bar follow the new owner. Errors are shown as a warning.
    void SwitchConnectionDisplay();

    // Draws item Index of a connection combo in its connection's colours, at Rect.
    static void ConnectionComboBoxDrawItem(const QComboBox* Control, int Index, QPainter& Painter,
                                           const QRect& Rect);
    // Makes Control draw its items and its edit part that way.
    static void UseConnectionComboBoxDrawing(QComboBox* Control);

    // The window-wide keys, before the focused control; true when the key is swallowed.
    virtual bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    // The close check: the window's own answer (FormCloseQuery) first, then the question for a
    // modified window; true closes (the window settings are saved then). A compile that
    // fails, by raising too (its error is shown), keeps the window open.
    bool CloseQuery();
    // Whether the window shows an object that cannot be changed (a TOAST table): the close
    // question then leaves the window where it is. The program-wide flag unless a window
    // answers for itself.
    virtual bool ObjectReadOnly() const;
    // Closes the window (its sub-window in the main window).
    void Close();

    // The operations through which the rest of the program drives a window; empty here.
    virtual void ChangedIsNew() {}
    virtual void Compile(QObject* Sender) { Q_UNUSED(Sender); }
    virtual void Reload(QObject* Sender) { Q_UNUSED(Sender); }
    virtual void DBChange(QObject* Sender) { Q_UNUSED(Sender); }
    virtual void LoadWindowSettings() {}
    virtual void SaveWindowSettings() {}

    // The sub-window of the main window's MDI area, once the window was shown there.
    QMdiSubWindow* SubWindow() const { return FSubWindow; }

    void setVisible(bool Visible) override;

protected:
    // The window's own handlers around closing and activation.
    virtual void FormCloseQuery(bool& CanClose) { Q_UNUSED(CanClose); }
    virtual void FormClose(TCloseAction& Action) { Q_UNUSED(Action); }
    virtual void FormActivate() {}

    bool event(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void PrepareComponents();
    void BindQueries(bool OnlyOthers);
    void CloseQueries();
    void Activated();
    int TaskTabIndex(bool FromLast) const;

    QPointer<QWidget> FOwnerWidget;
    TfrmObjectIntf* FOwnerForm = nullptr;
    int FObjType = 0;
    bool FIsNew = false;
    bool FModified = false;
    bool FUseLowerName = false;
    bool FHasTab = false;
    bool FConstructed = false;
    qint32 FFormID;
    QTabWidget* FPageControl = nullptr;
    QPointer<QMdiSubWindow> FSubWindow;
};

// Makes a child window: constructs T, then runs the steps that follow the construction.
template <class T, class... TArgs>
T* CreateForm(TArgs&&... Args) {
    T* Form = new T(std::forward<TArgs>(Args)...);
    try {
        Form->AfterConstruction();
    } catch (...) {
        delete Form;
        throw;
    }
    return Form;
}
