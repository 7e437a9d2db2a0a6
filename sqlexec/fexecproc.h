#pragma once
// The stored program execution window: the arguments of one function, procedure or package
// sub-program in a tree, a value typed for each, the call run in the connection's transaction
// and every argument's value after it in the output pane.
//
// The call itself is built by a pure builder (BuildExecCall) from plain argument records;
// every value is bound by position with its argument's type.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

#include "controls/kxforms.h"
#include "platform/db/fdoid.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class TFDConnection;
class TFDQuery;
class THeaderControl;
class TkxStrEdit;
class TkxTreeNode;
class TkxTreeView;
class TfrmObjectIntf;

// The oid of the function (52) or procedure (51) Name of Schema at server version DBVer; none
// when there are none or several.
TOid FindRoutine(TFDConnection& Db, int DBVer, const QString& Schema, const QString& Name, int Kind);

// ---- The call, without a server

// Roles of the argument nodes (their image index).
enum TExecRole { erResult = 79, erIn = 80, erOut = 81, erInOut = 82 };

// One node of the argument tree: the result, an argument or an element of a composite one.
struct TExecArg {
    QString Name;
    int Role = erIn;
    QChar Mode;            // catalog mode letter (i, o, b, v, t); null when the routine has none
    unsigned TypeOid = 0;  // the argument's own type (the array type for an array)
    QString TypeName;      // the element type's name for an array
    bool IsArray = false;
    QString Value;             // as typed; empty is NULL
    QList<TExecArg> Elements;  // attributes of a composite type (one level)
    bool IsComposite() const { return !Elements.isEmpty(); }
};

// What is called: kind 51 procedure, 52 function, 53 package (SubKind 51 or 52 then).
struct TExecTarget {
    QString Schema, Name, SubProgram;
    int Kind = 52;
    int SubKind = -1;
    int DBVer = 0;
    bool IsProcedure() const { return Kind == 51 || (Kind == 53 && SubKind == 51); }
};

// Date kinds of values that are parsed in the program's formats.
enum class TExecDateKind { None, Date, DateTime };
TExecDateKind ExecDateKindOf(const QString& TypeName);

// One bound value: marker ":p<n>" is $n.
struct TExecBind {
    int Arg = -1;  // index of the top-level argument
    unsigned TypeOid = 0;
    std::optional<QString> Value;  // nullopt: NULL
    TExecDateKind DateKind = TExecDateKind::None;
};

struct TExecCall {
    QStringList Lines;
    QList<TExecBind> Binds;
    bool HasOutput = false;  // a result, an OUT or an IN/OUT argument
};

// The call of Target with Args (the result node first for a function).
TExecCall BuildExecCall(const TExecTarget& Target, const QList<TExecArg>& Args);
// An array value as array text: "1,2" gives "{1,2}", a text starting "{" stays, empty "{NULL}".
QString ExecArrayText(const QString& Value);
// A composite value as one record text from its element values (empty ones NULL).
QString ExecRecordText(const QList<TExecArg>& Elements);
// Parses Text as a date (Kind Date) or a date and time in the program's date format, with "/",
// "-" or "." between the parts, or as the server writes it (ISO, a zone offset kept).
std::optional<QDateTime> ParseExecDate(const QString& Text, TExecDateKind Kind);
// The server text of a parsed value.
QString ExecDateServerText(const QDateTime& Value, TExecDateKind Kind);
// The output text of a parsed value: DateToStr or DateTimeToStr.
QString ExecDateOutputText(const QDateTime& Value, TExecDateKind Kind);
// The output path of a node: the names of its ancestors and its own joined by ".", an empty
// name "(i)" and ".(i)" written "(i)".
QString ExecNodePath(const QStringList& Names);

// ---- The window

class TfrmExecProc : public TkxForm {
    Q_OBJECT
public:
    enum TExecStatus : quint8 { esNone, esRunning, esComplete, esCancel, esError };
    static constexpr int HelpContext = 20100;

    // Opens the window of a program (ObjectType 51, 52, 53 or 54); an OID of none finds a
    // function or procedure by schema, name and kind. A window of the same caption comes to the
    // front instead (silent abort); a program not found, or found twice, gives a message and
    // no window (silent abort too).
    static TfrmExecProc* Create(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                                int ObjectType, TOid p_intOID, bool p_bPLPGSQL);
    ~TfrmExecProc() override;

    void btnExecClick();
    void btnExitClick();
    void cmbSubProgramSelect();
    // End of a run: the output pane from the tree and the call's result.
    void EndExecSQL(QObject* Sender);
    void LoadArguments();
    // The call into qryExec with its values bound; false (isChkParamErr) when a value does not
    // convert, after its message.
    bool BuildCallSQL(bool& HasOutput);

    void LoadWindowSettings() override;
    void SaveWindowSettings() override;
    // Closes the window once its connection window is gone.
    void DBChange(QObject* Sender) override;
    bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;

    // The tree's nodes as the builder takes them.
    QList<TExecArg> TreeArgs() const;
    TExecTarget Target() const;

    QString DebugErrorMessage;
    int FObjType = 52;
    int FSubObjType = -1;
    TkxTreeNode* FPreNode = nullptr;
    QPointer<QWidget> FDebug;
    TOid L_intOID;
    QString L_strTypLst;
    bool isChkParamErr = false;
    std::atomic<TExecStatus> wExecStatus{esNone};
    std::atomic<int> FDebugPid{0};

    QWidget* pnlPersonalColor;
    QToolBar* tolCmd;
    QToolButton* btnExec;
    QToolButton* btnDebug;
    QToolButton* btnExit;
    QWidget* pnlName;
    QComboBox* cmbSchema;
    TkxStrEdit* txtName;
    QWidget* pnlSubProgram;
    QLabel* lblSubProgram;
    QComboBox* cmbSubProgram;
    THeaderControl* hedParam;
    TkxTreeView* lstParam;
    TkxStrEdit* txtParam;
    QSplitter* splOutput;
    QPlainTextEdit* txtOutput;
    TFDQuery* qryExec;
    TFDQuery* qryArgument;
    TFDQuery* qryType;
    TFDQuery* qrySubProgram;
    TFDQuery* qryDebug;
    TFDQuery* qryGetDate;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

public:
    // Through Create, which has checked the caption and read the argument type list.
    TfrmExecProc(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName, int ObjectType,
                 TOid OID, bool PLPGSQL, const QString& Caption, const QString& TypeList);

private:
    void BuildControls();
    void LoadSubPrograms();
    void lstParamChange();
    void PlaceEditor();
    void StoreEditor();
    void SelectStep(int Step);
    QList<TkxTreeNode*> AllNodes() const;
    // The server's evaluation of "select " + Value, under a savepoint that is rolled back.
    std::optional<QString> EvaluateOnServer(const QString& Value);
    void CloseBackgroundConnections();

    QString FSchema, FName;
    QList<TExecArg> FArgs;  // the loaded arguments, one per top-level node
    bool FLoading = false;
    TExecCall FCall;
    QHash<TkxTreeNode*, int> FBindOfNode;  // top-level nodes bound by the last call
    int FOutputHeight = 160;
    QSize FLoadedSize;
};
