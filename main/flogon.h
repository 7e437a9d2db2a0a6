#pragma once
// The logon dialog: user, password, database, server, port, login schema, comment and a
// personal colour, with the list of saved connections kept under \Software\Maravel\KXP24\DATABASE.
// The passwords of saved connections live in the desktop keyring, never in the settings store.

#include <QComboBox>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

#include "core/kxmemoprop.h"
#include "main/flogon_passfile.h"
#include "platform/ui/imagelist.h"

class QAction;
class QPushButton;
class QToolButton;
class TkxActionList;
class TkxCheckBox;
class TkxListView;
class TkxNumEdit;
class TkxStrEdit;
class TListItem;

// What a logon hands to the step that opens the connection window.
struct TLogonValues {
    QString Host;
    QString Port;
    QString Database;
    QString Schema;
    QString UserID;
    QString Password;
    TColor Color = 0;
};

// The colour combo: "カスタム..." first (it opens the colour dialog), then "デフォルト"
// (clBtnFace) and nine named colours. Item data is the TColor (0x00BBGGRR or clBtnFace).
class TColorBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBoxEx(QWidget* Parent = nullptr);

    TColor Selected() const;
    // Selects the item of that colour; a colour without an item becomes the custom entry's.
    void SetSelected(TColor Color);
    // Opens the colour dialog; a confirmed colour becomes the selection (true), a cancelled
    // dialog leaves the selection as it was (false).
    bool PickCustomColor();

    // A swatch: the colour inside a one-pixel black frame.
    static QPixmap Swatch(TColor Color, const QSize& Size);

private:
    void SetCustomColor(TColor Color);
    int FLastIndex = 1;
};

class TfrmLogon : public QDialog {
    Q_OBJECT
public:
    // Opens the connection window for the values, or raises: a silent abort (EAbort) ends the
    // logon without a message, any other exception is shown and the dialog comes back.
    using TCreateConnectionRoutine = std::function<void(const TLogonValues& Values)>;
    // Copies saved connections into the list (and the store); true when something was taken.
    using TImportRoutine = std::function<bool(TkxListView* List)>;

    // Set by the main window. Without a routine no logon can happen: ShowWindow raises.
    static void SetCreateConnectionRoutine(TCreateConnectionRoutine Routine);
    static bool HasCreateConnectionRoutine();
    // Set when the import window exists; without one the import action stays disabled.
    static void SetImportRoutine(TImportRoutine Routine);

    // True when a connection window was created. With AutoPass the dialog is not shown unless
    // the connection fails.
    static bool ShowWindow(const QString& Host, const QString& Port, const QString& DBName,
                           const QString& Schema, const QString& UserID, const QString& Password,
                           bool AutoPass);

    static constexpr int HelpContext = 200;
    static constexpr int DesignedWidth = 420;
    static constexpr int DesignedHeight = 560;

    explicit TfrmLogon(QWidget* AOwner = nullptr);
    ~TfrmLogon() override;

    // Fills lstUserID from the store, and takes the password (when the field is empty), comment
    // and colour of the entries that match the dialog's values.
    void LoadConnectionList();
    // Writes the order, the last logon values (WithLogonValues) and, when chkSave is ticked, the
    // entry that matches the dialog, or a new one (WithLogonValues).
    void SaveConnectionList(bool WithLogonValues);

    // Enabled when user, host, port and database are given, and a password is typed or the
    // client library's password file has one for those values.
    void actOkUpdate();
    void actOkExecute();
    void actCancelExecute();
    void actUpExecute();
    void actUpUpdate();
    void actDownExecute();
    void actDownUpdate();
    void actDelExecute();
    void actDelUpdate();
    void actImportExecute();
    void actImportUpdate();
    void lstUserIDSelectItem(TListItem* Item);
    // Runs every update handler now.
    void UpdateActions();

    // The full settings path of an entry's password, the key of its keyring entry.
    static QString PasswordKey(const QString& EntryName);

    TkxStrEdit* txtUserID;
    TkxStrEdit* txtPassword;
    TkxStrEdit* txtDatabase;
    TkxStrEdit* txtHost;
    TkxNumEdit* txtPort;
    TkxStrEdit* txtSchema;
    TkxStrEdit* txtComment;
    TColorBoxEx* cbxPersonalColor;
    TkxCheckBox* chkSave;
    TkxListView* lstUserID;
    QToolButton* btnUp;
    QToolButton* btnDown;
    QToolButton* btnDel;
    QToolButton* btnImport;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QAction* actUp;
    QAction* actDown;
    QAction* actDel;
    QAction* actImport;
    QAction* actOk;
    QAction* actCancel;
    TImageList imgLogonList;

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override;

private:
    // The prefill of ShowWindow.
    void Prefill(const QString& Host, const QString& Port, const QString& DBName, const QString& Schema,
                 const QString& UserID, const QString& Password);
    bool MatchesDialog(const TListItem* Item) const;
    // The saved password of an entry (keyring, or an old scrambled value, which is moved to the
    // keyring when there is one).
    QString EntryPassword(const QString& EntryName) const;
    void MoveItem(int From, int To);
    void RebuildSwatches();

    TkxActionList* FActions;
    bool FFilling = false;
    TPassFile FPassFile;
};
