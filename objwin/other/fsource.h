#pragma once
// TfrmSource: the source window of procedures (51), functions (52), EDB packages (53) and types
// (55). The object is rebuilt from the catalogs as one editable CREATE text; compiling runs that
// text. The pure text rules (type texts, signature, templates, renaming, the script header) are
// free functions below, tested without a server.

#include <QChar>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "controls/kxsourceinfo.h"
#include "objwin/table/kxdefine.h"
#include "platform/db/fdoid.h"
#include "sqlexec/rmemo.h"

class QMenu;
class TfraCross;
class TfraGrant;
class TfrmSample;

// ---- Type texts

// One attribute of a composite type. Collation: the text after COLLATE, empty when the
// attribute keeps its type's collation.
struct TSourceTypeAttr {
    QString Name;
    QString DataType;  // format_type(atttypid, NULL)
    int Typmod = -1;
    QString Collation;
};

// What the catalogs give of a type for its CREATE text. Names of functions, types, operator
// classes and collations are the texts to write (qualified where needed).
struct TSourceTypeRecord {
    QChar TypType;  // 'c' composite, 'e' enum, 'r' range, 'b' base, 'p' shell
    bool DetailsRead = true;
    QList<TSourceTypeAttr> Attrs;
    QStringList Labels;
    QString Subtype, OpClass, Collation, Canonical, SubDiff;
    QString Input, Output, Receive, Send, TypmodIn, TypmodOut, Analyze;
    int Length = -1;
    bool ByValue = false;
    QChar Align, Storage, Category, Delimiter;
    bool Preferred = false;
    std::optional<QString> Default;
    QString Element;
    bool Collatable = false;
};

// The text of a type: Header ("CREATE TYPE " + prefix + name), then by TypType the body with
// its closing ")"; no ";" line.
QStringList SourceTypeText(const QString& Header, const TSourceTypeRecord& T);
// An SQL string literal; a text holding control characters becomes one E'' literal.
QString SourceLiteral(const QString& S);

// ---- Packages

// The head and body of a package with their first CREATE … PACKAGE lines rebuilt for Prefix
// and Name; each part ends with a ";" line, the head with an empty line after it.
QStringList PackageSourceText(const QString& Prefix, const QString& Name, const QString& Head,
                              const QString& Body);

// ---- Signature

// The part of a CREATE text that names the program, its arguments and its result, upper-cased;
// empty when the text has no such part. KindName: "FUNCTION", "PROCEDURE", "PACKAGE", "TYPE".
QString SourceSignature(const QStringList& Lines, const QString& KindName);

// ---- Templates and renaming

// The template of a new object of Kind; S and N are the quoted schema and name (either may be
// empty). DBVer decides a procedure's body.
QStringList SourceTemplate(int Kind, const QString& S, const QString& N, int DBVer);
// In the first line holding Old (case-sensitive) its first occurrence, ignoring case, becomes
// New; with Twice the next line holding Old too. False, and Lines unchanged, when no such line
// (or no second one) exists.
bool RenameInSourceText(QStringList& Lines, const QString& Old, const QString& New, bool Twice);
// A quoted name, or nothing for an empty one.
QString SourceQuoteName(const QString& Name);

// ---- Script header

// Line 1 of a routine's server text with the schema part right after "FUNCTION " or
// "PROCEDURE " replaced by Prefix; any other line, and a line without such a part, unchanged.
QString ScriptHeaderLine(const QString& Line, const QString& Prefix);

// ---- The window

class TfrmSource : public TkxDefineForm, public TkxSourceObjectInfo, public TkxMemoFileNameSource {
    Q_OBJECT
public:
    // Kind 51, 52, 53 or 55; OID the routine's (none otherwise); TypLst the argument list read
    // before the window was made.
    TfrmSource(TfrmObjectIntf* AOwner, TSourceMode Mode, int Kind, TOid OID, const QString& TypLst);
    ~TfrmSource() override;

    // The registered constructor and script writer of "TfrmSource". A routine without an oid
    // is found by schema, name and kind; none or several give the load failure.
    static QWidget* Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName, int ObjectType,
                         TOpenMode OpenMode, TOid OID);
    static void GetScript(const TkxScriptRequest& R);

    // The signature of the current text.
    QString getSignature() const;
    // The lines of the source (the editor's, or the hidden instance's list).
    QStringList SourceLines() const;

    // TkxSourceObjectInfo
    int SourceObjType() const override { return ObjType(); }
    bool SourceIsNew() const override { return IsNew(); }
    qint64 SourceOid() const override { return L_intOID.Found() ? qint64(L_intOID.Value()) : -1; }
    // TkxMemoFileNameSource
    void MemoFileNameParts(QString& Schema, QString& Name) const override;

    // Commands.
    void Compile(QObject* Sender) override;
    void actExecExecute();
    void actPrintExecute();
    void actSaveExecute();
    void actSampleExecute();
    // The exit of the schema or name control (Sender): the template into an empty editor, else
    // the rename inside the text.
    void txtNameExit(QObject* Sender);
    bool ExecEnabled() const;
    bool OutputEnabled() const;

    TfraMemo* fraMemo = nullptr;
    TfraGrant* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;
    QAction* actExec = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;
    QAction* actSample = nullptr;
    QMenu* popOutput = nullptr;

    TOid L_intOID;
    QString L_strTypLst;
    bool L_bPLPGSQL = false;
    QString L_strDataType;
    bool L_blnCreate = true;
    QString L_sPreSignature;
    QPointer<TfrmSample> SampleWindow;

protected:
    void LoadObject() override;
    void ChangedIsNew() override;
    void SetScriptArguments(const TkxScriptRequest& R) override;
    QWidget* PageOfMode(TOpenMode Mode) const override;
    TkxDefineTarget CaptionTarget() const override;
    QStringList ScriptLines() const override { return FLines; }
    bool CompileEnabled() const override { return true; }
    bool DeleteEnabled() const override { return !IsNew(); }
    bool CanDelete() const override { return !IsNew(); }
    bool DeleteAsksCascade() const override;
    QString DropStatement(bool Cascade) const override;
    void AfterDelete() override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;
    void FormShow() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildControls();
    // Builds the object's text into Lines (an existing object only); a missing object shows
    // the load failure (visible window) and aborts.
    void LoadSourceText(QStringList& Lines);
    void LoadRoutine(QStringList& Lines);
    void LoadPackage(QStringList& Lines);
    void LoadType(QStringList& Lines);
    // The argument list of the routine L_intOID (selection 5 against MetaDefSchema).
    QString ReadTypLst();
    QString MetaDefSchema() const;
    // A re-created type's comment and owner (when not the current user), as statements.
    QStringList TypeRestoreStatements();
    // Selects the editor rows of the failing statement; with the server's Position the caret
    // goes there instead.
    void ShowCompileError(const QString& RunText, qsizetype StatementPos, qsizetype StatementEnd, int FirstLine,
                          int LastLine, int Shift, int Position);

    QStringList FLines;  // the hidden instance's text
    bool FLoading = false;
};

void RegisterSourceWindow();
