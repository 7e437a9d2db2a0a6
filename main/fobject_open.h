#pragma once
// The definition windows that the connection window opens for an object kind, and the
// execution window of stored programs. The folders that build them register an entry by class
// name at start; a kind whose class is not registered opens nothing.
//
// Each constructor gets the connection window as owner and returns the new window. A window
// that finds an open window with its own caption (TfrmMain::FindWindow) brings that one to the
// front and ends the construction with a silent abort (EAbort).

#include <QString>
#include <QStringList>

#include <functional>
#include <variant>

#include "core/kxsub_options.h"
#include "platform/db/fdoid.h"

class QIODevice;
class QObject;
class QWidget;
class TfrmObjectIntf;

// TfrmTable, TfrmView, TfrmMView.
using TkxTableWindowCreate =
    std::function<QWidget*(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                           TOpenMode OpenMode, int DefTopRecord)>;
// TfrmIndex, TfrmTrigger, TfrmRule.
using TkxTableObjectWindowCreate =
    std::function<QWidget*(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                           TOpenMode OpenMode, const QString& TableName)>;
// TfrmConst (no tab choice).
using TkxConstWindowCreate = std::function<QWidget*(TfrmObjectIntf* AOwner, const QString& Schema,
                                                    const QString& ObjectName, const QString& TableName)>;
// TfrmSource, TfrmAggregate; an OID of none finds the routine by name.
using TkxSourceWindowCreate =
    std::function<QWidget*(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                           int ObjectType, TOpenMode OpenMode, TOid OID)>;
// TfrmSeq.
using TkxSchemaObjectWindowCreate = std::function<QWidget*(TfrmObjectIntf* AOwner, const QString& Schema,
                                                           const QString& ObjectName, TOpenMode OpenMode)>;
// TfrmSynonym; the three strings preset the target of a new synonym.
using TkxSynonymWindowCreate = std::function<QWidget*(
    TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName, TOpenMode OpenMode,
    const QString& TableSchema, const QString& TableName, const QString& ObjectType)>;
// TfrmUser, TfrmRole, TfrmSchema, TfrmTBS.
using TkxNamedWindowCreate =
    std::function<QWidget*(TfrmObjectIntf* AOwner, const QString& ObjectName, TOpenMode OpenMode)>;
// TfrmExecProc.
using TkxExecProcWindowCreate =
    std::function<QWidget*(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                           int ObjectType, TOid OID, bool PLPGSQL)>;

using TkxDefinitionCreate =
    std::variant<std::monostate, TkxTableWindowCreate, TkxTableObjectWindowCreate, TkxConstWindowCreate,
                 TkxSourceWindowCreate, TkxSchemaObjectWindowCreate, TkxSynonymWindowCreate,
                 TkxNamedWindowCreate, TkxExecProcWindowCreate>;

// What the class operations that write scripts and reports are given; the classes fill these
// in with their own windows.
struct TkxScriptRequest {
    TfrmObjectIntf* Owner = nullptr;
    QString Schema, ObjectName;
    int ObjectType = 0;
    QIODevice* Stream = nullptr;
    QString NewSchema, NewObjectName, TableName;
    bool Index = false;
    TOid OID;
    // The connection window lists schemas first (its data files go below the schema folder).
    bool SchemaFirst = false;
    // The script command's run: set once a table's rows went into the run's shared data file;
    // nullptr when the call is a run of its own.
    bool* RowFileStarted = nullptr;
};
struct TkxReportRequest {
    TfrmObjectIntf* Owner = nullptr;
    QString RepName, Schema, ObjectName, Path;
    QObject* Sheet = nullptr;
};

struct TkxDefinitionWindow {
    TkxDefinitionCreate Create;
    std::function<void(const TkxScriptRequest&)> GetScript;
    std::function<void(const TkxReportRequest&)> GetExcelFile;
    std::function<void(const TkxReportRequest&)> GetExcelSheet;
};

// An entry without a constructor removes the class again.
void RegisterDefinitionWindow(const QString& ClassName, TkxDefinitionWindow Entry);
// nullptr when the class is not registered.
const TkxDefinitionWindow* DefinitionWindow(const QString& ClassName);
bool HasDefinitionWindow(const QString& ClassName);

// The definition window class of an object kind code; empty for a code without one
// (54, 56, 64, 129 …).
QString DefinitionClassOfKind(int Kind);
