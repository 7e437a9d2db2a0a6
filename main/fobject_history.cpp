/*
 * Writes an object's script to a history file around a change of its definition. SaveBeforeSource
 * and SaveAfterSource both lead to SaveSource, which picks the matching set of options, works out
 * folder and file name, lets a dialog change the name if wanted, and has OutputScript fill the
 * file. If scripting fails, the file is removed and the caller gets an exception. The dialog hook
 * is shared by the whole process.
 */
#include "main/fobject_history.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "core/kxsub_datetime.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"

using namespace Qt::StringLiterals;

namespace {

// The hook is created at the first call, so it does not depend on the initialization order of
// other globals. The reference lets the setter change the same object SaveSource reads.
THistorySaveDialogHook& SaveDialogHook() {
    static THistorySaveDialogHook Hook;
    return Hook;
}

// The result is empty on cancel, which SaveSource takes as a request to save nothing. Qt asks
// before an existing file is chosen, since DontConfirmOverwrite is off.
QString RunSaveDialog(QWidget* Parent, const QString& Title, const QString& FileName) {
    QFileDialog Dialog(Parent, Title, QFileInfo(FileName).absolutePath());
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setNameFilters(
        {u"SQLファイル(*.sql)"_s, u"テキストファイル(*.txt)"_s, u"すべてのファイル(*.*)"_s});
    Dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    Dialog.setSizeGripEnabled(true);
    Dialog.selectFile(FileName);
    if (Dialog.exec() != QDialog::Accepted) return QString();
    return Dialog.selectedFiles().value(0);
}

// One save's options and texts.
struct THistorySet {
    // SaveSource fills this by position in two places, so the order of the members must match both
    // lists.
    bool On, Dialog, Renum, Head;
    QString Root, Title, HeadText;
};

}  // namespace

// If EMP_00.SQL and EMP_01.SQL exist, EMP with Renum gives EMP_02.SQL; after 99 the number simply
// grows to 100. Without Renum the name is the same each time, and SaveSource replaces the previous
// content.
QString HistoryFileName(const QString& Folder, const QString& Base, bool Renum) {
    const QString Stem = Folder + u'/' + Base;
    if (!Renum) return Stem + u".SQL"_s;
    for (int N = 0;; ++N) {
        const QString Name = Stem + u'_' + QString::number(N).rightJustified(2, u'0') + u".SQL"_s;
        if (!QFileInfo::exists(Name)) return Name;
    }
}

void SetHistorySaveDialogHook(THistorySaveDialogHook Hook) {
    SaveDialogHook() = std::move(Hook);
}

// Returns quietly when the option is off or the dialog is cancelled; other obstacles raise
// EKxException. A negative p_intOID means that no OID is known.
void TfrmObject::SaveSource(bool Before, const QString& Schema, const QString& ObjectName, int ObjectType,
                            qint64 p_intOID, const QString& p_strTblNm) {
    const THistorySet Set = Before ? THistorySet{GlobalOption.SaveBeforeSrc,
                                                 GlobalOption.SaveBeforeSrcDialog,
                                                 GlobalOption.SaveBeforeSrcRenum,
                                                 GlobalOption.SaveBeforeSrcHead,
                                                 GlobalOption.SaveBeforeSrcDir,
                                                 u"変更前ソースの保存"_s,
                                                 u" 変更前ソース"_s}
                                   : THistorySet{GlobalOption.SaveAfterSrc,
                                                 GlobalOption.SaveAfterSrcDialog,
                                                 GlobalOption.SaveAfterSrcRenum,
                                                 GlobalOption.SaveAfterSrcHead,
                                                 GlobalOption.SaveAfterSrcDir,
                                                 u"変更後ソースの保存"_s,
                                                 u" 変更後ソース"_s};
    if (!Set.On) return;
    const QString KindName = GetObjectKindName(ObjectType);
    // An empty result means that schema and kind would lead out of the root folder, for example
    // through ".." in a name.
    const QString Folder = ScriptPathUnder(Set.Root, {Schema, KindName});
    if (Folder.isEmpty())
        throw EKxException(
            u"履歴のフォルダ \"%1\" が保存先の外になります。"_s.arg(Set.Root + Schema + u'/' + KindName));

    QString Base = ObjectName;
    const QString NameTable =
        NameTableOf(GlobalScriptOption.NameTable, FConnection->Params().Value(u"Database"_s));
    if (!NameTable.isEmpty()) {
        // The name table may assign the object another script name. The first row counts; without
        // a row the object's own name stays.
        TFDQuery& Q = OpenSQL(u" SELECT SCRIPT_NAME FROM   "_s + QuoteIdentList(NameTable, false, u"."_s) +
                                  u" WHERE  OWNER         = :OWNER AND    OBJECT_NAME   = :OBJECT_NAME"
                                  " AND    OBJECT_TYPE   = :OBJECT_TYPE"_s,
                              {Schema, ObjectName, KindName});
        TFDQueryCloser Closer(Q);
        Q.First();
        if (!Q.Eof()) Base = Q.Fields(0).AsString();
    }
    // The base name is one file name in that folder.
    const QString Probe = ScriptPathUnder(Set.Root, {Schema, KindName, Base});
    if (Probe.isEmpty()) throw EKxException(u"履歴のファイル名 \"%1\" が保存先の外になります。"_s.arg(Base));
    QString FileName = HistoryFileName(Folder, QFileInfo(Probe).fileName(), Set.Renum);
    if (Set.Dialog) {
        FileName = SaveDialogHook() ? SaveDialogHook()(this, Set.Title, FileName)
                                    : RunSaveDialog(this, Set.Title, FileName);
        if (FileName.isEmpty()) return;
    }

    // Folders are made after the dialog, so a cancel leaves none behind, and for the chosen name,
    // which may lie in another folder than the proposed one.
    if (!QDir().mkpath(QFileInfo(FileName).absolutePath()))
        throw EKxException(u"フォルダ \"%1\" を作成できません。"_s.arg(QFileInfo(FileName).absolutePath()));
    QFile File(FileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EKxException(u"ファイル \"%1\" を作成できません。"_s.arg(FileName) + u"\r\n"_s +
                           File.errorString());
    // OutputScript can fail by throwing or by returning Failed. Both ways delete the file, so that
    // a partial script is not mistaken for a saved definition.
    TScriptOutcome Outcome;
    try {
        if (Set.Head)
            WriteScriptLines(&File, {u"-- "_s + DateTimeToStr(QDateTime::currentDateTime()) + Set.HeadText});
        Outcome = OutputScript(ObjectType, Schema, ObjectName, &File, QString(), QString(),
                               p_intOID < 0 ? TOid() : TOid(quint32(p_intOID)), p_strTblNm);
    } catch (...) {
        File.close();
        File.remove();
        throw;
    }
    File.close();
    if (Outcome.Failed) {
        File.remove();
        throw EKxException(Outcome.Error);
    }
}

void TfrmObject::SaveBeforeSource(const QString& Schema, const QString& ObjectName, int ObjectType,
                                  qint64 p_intOID, const QString& p_strTblNm) {
    SaveSource(true, Schema, ObjectName, ObjectType, p_intOID, p_strTblNm);
}

void TfrmObject::SaveAfterSource(const QString& Schema, const QString& ObjectName, int ObjectType,
                                 qint64 p_intOID, const QString& p_strTblNm) {
    SaveSource(false, Schema, ObjectName, ObjectType, p_intOID, p_strTblNm);
}
