// Saving a workbook: the package is zipped through QSaveFile, so an old file is replaced only
// by a complete new one.

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "platform/xlsx/xlsx_p.h"
#include "platform/xlsx/xlsxseam.h"
#include "platform/xlsx/xlsxsheetxml.h"

namespace {

// A negative value switches the limit off. It is shared by all saves of the process and stays in
// force until it is set again.
qint64 FailAfter = -1;

// Forwards to the save file and counts what went out.
class TSaveDevice : public QIODevice {
public:
    explicit TSaveDevice(QSaveFile& File) : FFile(File) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return FFile.size(); }
    // Both positions must move together: QIODevice keeps its own, while the write in writeData()
    // lands wherever FFile stands.
    bool seek(qint64 Pos) override { return QIODevice::seek(Pos) && FFile.seek(Pos); }
    QString Reason() const { return FReason; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* Data, qint64 Len) override {
        // The whole block is refused before any of it is written. With FailAfter 100 and 90 bytes
        // out, 10 more still pass (100 > 100 is false) and 11 fail. FWritten also counts bytes
        // that overwrite earlier ones after a seek.
        if (FailAfter >= 0 && FWritten + Len > FailAfter) {
            FReason = u"書き込みが中断されました。"_qs;
            return -1;
        }
        const qint64 Done = FFile.write(Data, Len);
        if (Done != Len) {
            FReason = FFile.errorString();
            return -1;
        }
        FWritten += Done;
        return Done;
    }

private:
    QSaveFile& FFile;
    qint64 FWritten = 0;
    QString FReason;
};

}  // namespace

void XlsxFailSavesAfter(qint64 Bytes) {
    FailAfter = Bytes;
}

// Settles the name, brings the workbook XML into line with the sheets and names in memory, then
// writes the parts in PartOrder. Failures are thrown as xeSave, and FileName changes only after
// the commit has succeeded.
void TXlsxBookData::Save(const QString& Requested) {
    QString Name = Requested;
    const QString Suffix = QFileInfo(Name).suffix().toLower();
    if (Suffix == u"xls"_qs)
        throw EXlsxError(EXlsxError::xeSave, Name,
                         u".xls 形式では保存できません。.xlsx を指定してください。"_qs);
    // Another extension is kept and added to: "data.csv" becomes "data.csv.xlsx", while
    // "Data.XLSX" stays, since the suffix was lowered for the comparison only.
    if (Suffix != u"xlsx"_qs) Name += u".xlsx"_qs;
    Name = QFileInfo(Name).absoluteFilePath();

    // Changed cells invalidate the calculation chain.
    const bool CellsChanged =
        std::any_of(Sheets.begin(), Sheets.end(), [](TXlsxWorksheet* S) { return S->Data().CellsDirty; });
    // The chain is named in three places: the relationship, the content type override and the part
    // itself. They go together, because a relationship or override left behind would point to a
    // part the package no longer has. Format changes alone do not set CellsDirty and so keep the
    // chain.
    if (CellsChanged) {
        for (const QDomElement& R : XlsxChildren(WorkbookRels.documentElement(), u"Relationship"_qs)) {
            if (!R.attribute(u"Type"_qs).endsWith(u"/calcChain"_qs)) continue;
            const QString Part = XlsxResolveTarget(WorkbookPart, R.attribute(u"Target"_qs));
            WorkbookRels.documentElement().removeChild(R);
            for (const QDomElement& O : XlsxChildren(ContentTypes.documentElement(), u"Override"_qs))
                if (O.attribute(u"PartName"_qs) == u'/' + Part) ContentTypes.documentElement().removeChild(O);
            PartOrder.removeAll(Part);
            Parts.remove(Part);
            StructureDirty = true;
        }
    }
    if (StructureDirty) {
        QDomElement Root = WorkbookXml.documentElement();
        if (!Root.hasAttribute(u"xmlns:r"_qs))
            Root.setAttribute(u"xmlns:r"_qs,
                              u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_qs);
        // The list is emptied and rebuilt in the order of Sheets, which is the tab order;
        // SheetExtra supplies attributes beyond the three set here.
        QDomElement SheetList = Root.firstChildElement(u"sheets"_qs);
        while (!SheetList.firstChild().isNull()) SheetList.removeChild(SheetList.firstChild());
        for (TXlsxWorksheet* S : Sheets) {
            QDomElement E = WorkbookXml.createElement(u"sheet"_qs);
            E.setAttribute(u"name"_qs, S->Data().Name);
            E.setAttribute(u"sheetId"_qs, S->Data().SheetId);
            E.setAttribute(u"r:id"_qs, S->Data().RelId);
            for (const auto& [N, V] : S->Data().SheetExtra) E.setAttribute(N, V);
            SheetList.appendChild(E);
        }
        QDomElement NameList = Root.firstChildElement(u"definedNames"_qs);
        if (!NameList.isNull()) Root.removeChild(NameList);
        if (!Names.isEmpty()) {
            NameList = WorkbookXml.createElement(u"definedNames"_qs);
            for (const TXlsxDefinedName& D : Names) {
                QDomElement E = WorkbookXml.createElement(u"definedName"_qs);
                E.setAttribute(u"name"_qs, D.Name);
                // localSheetId is a zero-based position in the sheet list, not a sheetId, so it is
                // worked out anew from the current order: a name bound to the third sheet gets 2.
                // D.Sheet must be in Sheets.
                if (D.Sheet) {
                    const auto At = std::find(Sheets.begin(), Sheets.end(), D.Sheet);
                    E.setAttribute(u"localSheetId"_qs, int(At - Sheets.begin()));
                }
                for (const auto& [N, V] : D.Extra) E.setAttribute(N, V);
                E.appendChild(WorkbookXml.createTextNode(D.Value));
                NameList.appendChild(E);
            }
            Root.insertAfter(NameList, SheetList);
        }
        QDomElement Views = Root.firstChildElement(u"bookViews"_qs);
        if (Views.isNull())
            Views = Root.insertBefore(WorkbookXml.createElement(u"bookViews"_qs), SheetList).toElement();
        QDomElement View = Views.firstChildElement(u"workbookView"_qs);
        if (View.isNull())
            View = Views.appendChild(WorkbookXml.createElement(u"workbookView"_qs)).toElement();
        const auto At = std::find(Sheets.begin(), Sheets.end(), Active);
        View.setAttribute(u"activeTab"_qs, int(At - Sheets.begin()));
        // A firstSheet beyond the last tab is dropped: with three sheets (0 to 2) a 3 goes and a 2
        // stays. A missing attribute reads as 0.
        if (View.attribute(u"firstSheet"_qs).toInt() >= int(Sheets.size()))
            View.removeAttribute(u"firstSheet"_qs);
        if (CellsChanged && !FileName.isEmpty()) {
            QDomElement Calc = Root.firstChildElement(u"calcPr"_qs);
            if (Calc.isNull()) {
                Calc = WorkbookXml.createElement(u"calcPr"_qs);
                // NameList may still hold the element taken out above when no names are left. Its
                // parent is then no longer Root, and the sheet list serves as the anchor instead.
                const QDomElement After =
                    !NameList.isNull() && NameList.parentNode() == Root ? NameList : SheetList;
                Root.insertAfter(Calc, After);
            }
            Calc.setAttribute(u"fullCalcOnLoad"_qs, 1);
        }
    }

    QSaveFile File(Name);
    if (!File.open(QIODevice::WriteOnly)) throw EXlsxError(EXlsxError::xeSave, Name, File.errorString());
    TSaveDevice Device(File);
    Device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QString Reason;
    {
        // The block ends the QuaZip before the device's reason is read and the file committed, so
        // the zip has nothing left to write by then.
        QuaZip Zip(&Device);
        if (!Zip.open(QuaZip::mdCreate)) Reason = u"zip を作れません (%1)。"_qs.arg(Zip.getZipError());
        const QString RelsPart = XlsxRelsPartOf(WorkbookPart);
        for (const QString& Part : std::as_const(PartOrder)) {
            if (!Reason.isEmpty()) break;
            TXlsxWorksheet* Sheet = nullptr;
            for (TXlsxWorksheet* S : Sheets)
                if (S->Data().PartName == Part) Sheet = S;
            // cells are many and plain: the fastest deflate
            const int Level = Sheet && Sheet->Data().Dirty ? 1 : 6;
            QuaZipFile Out(&Zip);
            if (!Out.open(QIODevice::WriteOnly, QuaZipNewInfo(Part), nullptr, 0, Z_DEFLATED, Level)) {
                Reason = Part + u" を書けません。"_qs;
                break;
            }
            bool Ok = true;
            // The first match decides. A changed sheet is generated from its cells, an unchanged
            // one goes out as its Raw bytes, and the workbook's own XML is serialised only if its
            // flag is set; the rest is written as held in Parts.
            if (Sheet && Sheet->Data().Dirty)
                Ok = XlsxWriteSheet(Out, Sheet->Data(), Sheet == Active);
            else if (Sheet)
                Ok = Out.write(Sheet->Data().Raw) == Sheet->Data().Raw.size();
            else if (StructureDirty && Part == u"[Content_Types].xml"_qs)
                Ok = Out.write(ContentTypes.toByteArray(-1)) >= 0;
            else if (StructureDirty && Part == WorkbookPart)
                Ok = Out.write(WorkbookXml.toByteArray(-1)) >= 0;
            else if (StructureDirty && Part == RelsPart)
                Ok = Out.write(WorkbookRels.toByteArray(-1)) >= 0;
            else if (Styles.Dirty && Part == StylesPart)
                Ok = Out.write(Styles.Doc.toByteArray(-1)) >= 0;
            else
                Ok = Out.write(Parts.value(Part)) == Parts.value(Part).size();
            // Closing comes before the check because deflate may still hold data, so an error can
            // first show up here.
            Out.close();
            if (!Ok || Out.getZipError() != 0) Reason = Part + u" を書けません。"_qs;
        }
        Zip.close();
        if (Reason.isEmpty() && Zip.getZipError() != 0) Reason = u"zip を閉じられません。"_qs;
    }
    // The device's reason replaces the zip layer's message, as it names the cause behind it.
    if (!Device.Reason().isEmpty()) Reason = Device.Reason();
    if (!Reason.isEmpty()) {
        File.cancelWriting();
        throw EXlsxError(EXlsxError::xeSave, Name, Reason);
    }
    if (!File.commit()) throw EXlsxError(EXlsxError::xeSave, Name, File.errorString());
    FileName = Name;
}
