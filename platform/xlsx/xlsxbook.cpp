// The application object, workbooks and their sheet lists; reading a package.

#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "platform/xlsx/xlsx_p.h"
#include "platform/xlsx/xlsxsheetxml.h"
#include "platform/xlsx/xlsxtext.h"

namespace {

// Turns an xlsx package, read from a zip or built in memory, into live workbook objects, and edits
// the list of sheets. A load stores the parts as bytes and follows the relations from the package
// root to the workbook, then to styles and shared strings, and last to the sheets, which depend on
// both. Adding, copying or removing a sheet has to keep the relations, content types, part order
// and defined names in step. Deleted sheets and closed books are flagged and emptied but stay
// owned, so pointers handed out earlier remain valid until the application object dies. Public
// calls first check that the application has not quit and, on a workbook, that it is still open.
const QString MainNs = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_qs;
const QString RelNs = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_qs;
// Built from RelNs, so it must stay below it: objects at namespace scope in one source are
// initialised in order of definition.
const QString WorksheetType = RelNs + u"/worksheet"_qs;
const QString WorksheetContent =
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"_qs;

// Namespace processing is off, so names are matched literally with their prefix, as in "r:id", and
// elements added later need no namespace. A syntax error becomes an EXlsxError with part, line and
// reason.
QDomDocument ParseXml(const QByteArray& Xml, const QString& Part, const QString& FileName) {
    QDomDocument Doc;
    QString Message;
    int Line = 0;
    if (!Doc.setContent(Xml, false, &Message, &Line))
        throw EXlsxError(EXlsxError::xeOpen, FileName,
                         u"%1 を読めません (%2 行): %3"_qs.arg(Part).arg(Line).arg(Message));
    return Doc;
}

}  // namespace

// ---- package names

QString XlsxRelsPartOf(const QString& Part) {
    // Without a slash lastIndexOf gives -1, so the folder is empty and "a.xml" becomes
    // "_rels/a.xml.rels".
    const qsizetype Slash = Part.lastIndexOf(u'/');
    return Part.left(Slash + 1) + u"_rels/"_qs + Part.mid(Slash + 1) + u".rels"_qs;
}

// Part names carry no leading slash, so an absolute target just loses its own. Otherwise the steps
// are applied to the folder of Part: "../drawings/drawing1.xml" seen from
// "xl/worksheets/sheet1.xml" drops "worksheets" and gives "xl/drawings/drawing1.xml". Surplus ".."
// steps stop at the root.
QString XlsxResolveTarget(const QString& Part, const QString& Target) {
    if (Target.startsWith(u'/')) return Target.mid(1);
    QStringList Path = Part.split(u'/');
    Path.removeLast();
    for (const QString& Step : Target.split(u'/')) {
        if (Step == u".."_qs) {
            if (!Path.isEmpty()) Path.removeLast();
        } else if (Step != u"."_qs && !Step.isEmpty()) {
            Path.append(Step);
        }
    }
    return Path.join(u'/');
}

// The result goes through LoadPackage like a file from disk, so it has to hold what that demands:
// content types, root relations, workbook with relations, styles and one sheet. Relation ids and
// part names must agree between these texts.
QMap<QString, QByteArray> XlsxNewPackage(QStringList& Order) {
    QMap<QString, QByteArray> Parts;
    const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    Parts[u"[Content_Types].xml"_qs] =
        Head +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
        WorksheetContent.toUtf8() + "\"/></Types>";
    Parts[u"_rels/.rels"_qs] =
        Head +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    Parts[u"xl/workbook.xml"_qs] =
        Head + "<workbook xmlns=\"" + MainNs.toUtf8() + "\" xmlns:r=\"" + RelNs.toUtf8() +
        "\"><bookViews><workbookView activeTab=\"0\"/></bookViews>"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // rId1 is the id that the sheet entry in workbook.xml refers to; LoadPackage finds the styles
    // part by the end of its relation type.
    Parts[u"xl/_rels/workbook.xml.rels"_qs] =
        Head +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        WorksheetType.toUtf8() +
        "\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        RelNs.toUtf8() + "/styles\" Target=\"styles.xml\"/></Relationships>";
    // The single xf in cellXfs is style 0, the one that cells and rows have by default and that
    // WithFormat clones for an unknown style.
    Parts[u"xl/styles.xml"_qs] =
        Head + "<styleSheet xmlns=\"" + MainNs.toUtf8() +
        "\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Noto Sans CJK JP\"/><family "
        "val=\"3\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"0\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>";
    Parts[u"xl/worksheets/sheet1.xml"_qs] = XlsxNewSheetXml();
    Order = {u"[Content_Types].xml"_qs,        u"_rels/.rels"_qs,   u"xl/workbook.xml"_qs,
             u"xl/_rels/workbook.xml.rels"_qs, u"xl/styles.xml"_qs, u"xl/worksheets/sheet1.xml"_qs};
    return Parts;
}

// Serves both the first sheet of a new package and sheets added later. The empty sheetData element
// marks where the cells belong.
QByteArray XlsxNewSheetXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" +
           MainNs.toUtf8() + "\" xmlns:r=\"" + RelNs.toUtf8() +
           "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
           "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"
           "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/>"
           "</worksheet>";
}

// ---- styles

void TXlsxStyles::Load(const QByteArray& Xml) {
    Doc = ParseXml(Xml, u"styles"_qs, QString());
    QDomElement Root = Doc.documentElement();
    CellXfs = Root.firstChildElement(u"cellXfs"_qs);
    // WithFormat falls back on Xfs[0], so a styles part without cellXfs is given one plain format.
    // It is placed behind cellStyleXfs because the schema fixes the order of these elements; with
    // no such element it goes to the end.
    if (CellXfs.isNull()) {
        CellXfs = Doc.createElement(u"cellXfs"_qs);
        QDomElement Xf = Doc.createElement(u"xf"_qs);
        Xf.setAttribute(u"numFmtId"_qs, 0);
        CellXfs.appendChild(Xf);
        Root.insertAfter(CellXfs, Root.firstChildElement(u"cellStyleXfs"_qs));
    }
    // QDomElement is a handle to a shared node: changing an entry of Xfs changes Doc. The position
    // in this list is the style number that cells use, so entries may only be appended.
    Xfs = XlsxChildren(CellXfs, u"xf"_qs);
    for (const QDomElement& F : XlsxChildren(Root.firstChildElement(u"numFmts"_qs), u"numFmt"_qs))
        NumFmts[F.attribute(u"numFmtId"_qs).toInt()] = F.attribute(u"formatCode"_qs);
}

// A style number beyond the list counts as number format 0, General.
int TXlsxStyles::FormatId(quint32 Style) const {
    return Style < quint32(Xfs.size()) ? Xfs[Style].attribute(u"numFmtId"_qs).toInt() : 0;
}

// Text format means the built-in id 49 or a custom format whose code is "@". The answer is cached
// per style, which holds because WithFormat adds new styles and leaves the number format of
// existing ones alone.
bool TXlsxStyles::IsText(quint32 Style) const {
    // The cache grows on demand, since WithFormat may have added styles after the last call. New
    // slots start at -1, unknown.
    if (Style >= TextCache.size()) TextCache.resize(std::max<size_t>(Style + 1, Xfs.size()), -1);
    qint8& Known = TextCache[Style];
    if (Known < 0) {
        const int Id = FormatId(Style);
        Known = Id == 49 || NumFmts.value(Id) == u"@"_qs;
    }
    return Known;
}

// Custom formats of the workbook win over the built-in table, except for ids 0 and 49, which are
// settled first. An id found in neither reads as General.
QString TXlsxStyles::FormatCode(quint32 Style) const {
    const int Id = FormatId(Style);
    if (Id == 0) return u"General"_qs;
    if (Id == 49) return u"@"_qs;
    static const QMap<int, QString> Builtin = {
        {1, u"0"_qs},     {2, u"0.00"_qs},     {3, u"#,##0"_qs},         {4, u"#,##0.00"_qs},
        {9, u"0%"_qs},    {10, u"0.00%"_qs},   {11, u"0.00E+00"_qs},     {14, u"yyyy/m/d"_qs},
        {20, u"h:mm"_qs}, {21, u"h:mm:ss"_qs}, {22, u"yyyy/m/d h:mm"_qs}};
    return NumFmts.contains(Id) ? NumFmts.value(Id) : Builtin.value(Id, u"General"_qs);
}

// Finds or makes the id of the number format, then finds or makes a style that differs from Style
// in that id alone. An empty code means General. Existing styles are left as they are because
// other cells may use them.
quint32 TXlsxStyles::WithFormat(quint32 Style, const QString& Code) {
    int Id = -1;
    if (Code.isEmpty() || Code.compare(u"General"_qs, Qt::CaseInsensitive) == 0)
        Id = 0;
    else if (Code == u"@"_qs)
        Id = 49;
    for (auto It = NumFmts.cbegin(); Id < 0 && It != NumFmts.cend(); ++It)
        if (It.value() == Code) Id = It.key();
    if (Id < 0) {
        // Ids below 164 are reserved for built-in formats. With no custom formats the new id is
        // 164; with 170 as the highest it is 171. The map is sorted by id, so lastKey is the
        // highest.
        Id = std::max(163, NumFmts.isEmpty() ? 0 : NumFmts.lastKey()) + 1;
        NumFmts[Id] = Code;
        QDomElement Root = Doc.documentElement();
        QDomElement List = Root.firstChildElement(u"numFmts"_qs);
        if (List.isNull()) {
            List = Doc.createElement(u"numFmts"_qs);
            // The schema wants numFmts as the first child of the style sheet, hence the insertion
            // before whatever comes first now.
            Root.insertBefore(List, Root.firstChildElement());
        }
        QDomElement F = Doc.createElement(u"numFmt"_qs);
        F.setAttribute(u"numFmtId"_qs, Id);
        F.setAttribute(u"formatCode"_qs, Code);
        List.appendChild(F);
        List.setAttribute(u"count"_qs, List.childNodes().count());
        Dirty = true;
    }
    // The style already has this format, so no copy is needed.
    if (FormatId(Style) == Id) return Style;
    // Both numbers are packed into one key, the style in the upper 32 bits. Asking again for the
    // same pair returns the style made before, so formatting many cells alike adds one xf and not
    // one per cell.
    const quint64 Key = (quint64(Style) << 32) | quint32(Id);
    if (const auto It = Derived.constFind(Key); It != Derived.cend()) return It.value();
    // The clone keeps font, fill, border and alignment. It is appended to both the XML and Xfs so
    // that their positions stay equal: with 5 styles present the new one gets number 5.
    QDomElement Xf = (Style < quint32(Xfs.size()) ? Xfs[Style] : Xfs[0]).cloneNode(true).toElement();
    Xf.setAttribute(u"numFmtId"_qs, Id);
    // Tells readers of the file to use the number format of this xf and not that of its parent
    // cell style.
    Xf.setAttribute(u"applyNumberFormat"_qs, 1);
    CellXfs.appendChild(Xf);
    Xfs.append(Xf);
    CellXfs.setAttribute(u"count"_qs, Xfs.size());
    Dirty = true;
    const quint32 New = quint32(Xfs.size() - 1);
    Derived.insert(Key, New);
    return New;
}

// ---- reading a package

void TXlsxBookData::Check() const {
    // The application is checked first, so after Quit the caller learns that it has ended and not
    // that the book is closed.
    Book->Application()->CheckAlive();
    if (Closed) throw EXlsxError(u"ワークブックは閉じられています。"_qs);
}

// Fills the book from parts in memory and throws EXlsxError if a required part is missing or
// unreadable. It may then leave the book half filled, so the caller must not go on using it. The
// fields are appended to without being cleared, so it is meant for a fresh book.
void TXlsxBookData::LoadPackage(const QString& File, const QMap<QString, QByteArray>& AllParts,
                                const QStringList& Order) {
    FileName = File;
    Parts = AllParts;
    PartOrder = Order;
    // Returns a reference into Parts, valid as long as Parts is not changed.
    auto Need = [&](const QString& Part) -> const QByteArray& {
        const auto It = Parts.constFind(Part);
        if (It == Parts.cend()) throw EXlsxError(EXlsxError::xeOpen, File, Part + u" がありません。"_qs);
        return It.value();
    };
    ContentTypes = ParseXml(Need(u"[Content_Types].xml"_qs), u"[Content_Types].xml"_qs, File);
    const QDomDocument RootRels = ParseXml(Need(u"_rels/.rels"_qs), u"_rels/.rels"_qs, File);
    // The workbook may lie under any name; the default "xl/workbook.xml" stays when no relation of
    // this type is found.
    for (const QDomElement& R : XlsxChildren(RootRels.documentElement(), u"Relationship"_qs))
        if (R.attribute(u"Type"_qs).endsWith(u"/officeDocument"_qs))
            WorkbookPart = XlsxResolveTarget(QString(), R.attribute(u"Target"_qs));
    WorkbookXml = ParseXml(Need(WorkbookPart), WorkbookPart, File);
    const QString RelsPart = XlsxRelsPartOf(WorkbookPart);
    WorkbookRels = ParseXml(Need(RelsPart), RelsPart, File);

    // All relations are read before the sheets, whatever their order in the file, because reading
    // a sheet needs its part name and the number of shared strings.
    QMap<QString, QString> Targets;  // relation id -> part
    for (const QDomElement& R : XlsxChildren(WorkbookRels.documentElement(), u"Relationship"_qs)) {
        const QString Part = XlsxResolveTarget(WorkbookPart, R.attribute(u"Target"_qs));
        Targets[R.attribute(u"Id"_qs)] = Part;
        const QString Type = R.attribute(u"Type"_qs);
        if (Type.endsWith(u"/styles"_qs)) {
            StylesPart = Part;
            Styles.Load(Need(Part));
        } else if (Type.endsWith(u"/sharedStrings"_qs)) {
            // Joins the text of all runs of an entry: runs "ab" and "c" give "abc". Text inside
            // rPh is a reading aid for East Asian text and not part of the value, so it is skipped
            // while Depth is above 0.
            QXmlStreamReader Xml(Need(Part));
            QString Text;
            int Depth = 0;  // inside a phonetic run
            while (!Xml.atEnd()) {
                Xml.readNext();
                if (Xml.isStartElement()) {
                    if (Xml.name() == u"si"_qs) Text.clear();
                    if (Xml.name() == u"rPh"_qs) ++Depth;
                    if (Xml.name() == u"t"_qs && Depth == 0) Text += Xml.readElementText();
                } else if (Xml.isEndElement()) {
                    if (Xml.name() == u"rPh"_qs) --Depth;
                    // Empty entries are appended too: cells refer to shared strings by position,
                    // and a skipped one would shift all that follow. Escapes are resolved on the
                    // joined text.
                    if (Xml.name() == u"si"_qs) SharedStrings.append(XlsxUnescape(Text));
                }
            }
            // The loop also ends on malformed XML, so this check tells an error from the normal
            // end.
            if (Xml.hasError())
                throw EXlsxError(EXlsxError::xeOpen, File, Part + u": "_qs + Xml.errorString());
        }
    }
    if (Styles.Doc.isNull()) throw EXlsxError(EXlsxError::xeOpen, File, u"styles がありません。"_qs);

    const QDomElement Root = WorkbookXml.documentElement();
    for (const QDomElement& S : XlsxChildren(Root.firstChildElement(u"sheets"_qs), u"sheet"_qs)) {
        auto Data = std::make_unique<TXlsxSheetData>();
        Data->Name = S.attribute(u"name"_qs);
        Data->SheetId = S.attribute(u"sheetId"_qs).toInt();
        Data->RelId = S.attribute(u"r:id"_qs);
        const QDomNamedNodeMap Attrs = S.attributes();
        for (int I = 0; I < Attrs.count(); ++I) {
            const QDomAttr A = Attrs.item(I).toAttr();
            // The three attributes with fields of their own are left out here, so that they aren't
            // held twice. Others, such as "state", are kept as read.
            if (A.name() != u"name"_qs && A.name() != u"sheetId"_qs && A.name() != u"r:id"_qs &&
                !A.name().startsWith(u"xmlns"_qs))
                Data->SheetExtra.append({A.name(), A.value()});
        }
        // An entry whose relation id is unknown or whose part is absent makes the whole load fail
        // in Need.
        Data->PartName = Targets.value(Data->RelId);
        Data->Raw = Need(Data->PartName);
        XlsxReadSheet(*Data, File, SharedStrings.size());
        std::unique_ptr<TXlsxWorksheet> Sheet(new TXlsxWorksheet(Book, std::move(Data)));
        // Sheets holds the visible order as plain pointers, AllSheets owns the objects.
        Sheets.push_back(Sheet.get());
        AllSheets.push_back(std::move(Sheet));
    }
    if (Sheets.empty()) throw EXlsxError(EXlsxError::xeOpen, File, u"シートがありません。"_qs);
    QDomElement Names = Root.firstChildElement(u"definedNames"_qs);
    for (const QDomElement& D : XlsxChildren(Names, u"definedName"_qs)) {
        TXlsxDefinedName Name;
        Name.Name = D.attribute(u"name"_qs);
        Name.Value = D.text();
        const QDomNamedNodeMap Attrs = D.attributes();
        for (int I = 0; I < Attrs.count(); ++I) {
            const QDomAttr A = Attrs.item(I).toAttr();
            // localSheetId is a zero-based position in the sheet list. It is turned into a
            // pointer, which stays right when sheets are inserted or removed later. An index out
            // of range leaves the name with workbook scope.
            if (A.name() == u"localSheetId"_qs) {
                const int Index = A.value().toInt();
                if (Index >= 0 && Index < int(Sheets.size())) Name.Sheet = Sheets[Index];
            } else if (A.name() != u"name"_qs) {
                Name.Extra.append({A.name(), A.value()});
            }
        }
        // The local element Names hides the field of that name, hence "this".
        this->Names.append(Name);
    }
    const int ActiveTab = Root.firstChildElement(u"bookViews"_qs)
                              .firstChildElement(u"workbookView"_qs)
                              .attribute(u"activeTab"_qs, u"0"_qs)
                              .toInt();
    // A tab number outside the list is moved to the nearest sheet. The clamp needs at least one
    // sheet, which the check above ensures.
    Active = Sheets[std::clamp(ActiveTab, 0, int(Sheets.size()) - 1)];
}

// Names are compared without regard to case, against the sheets still present; a deleted sheet's
// name is free again. An empty Base gives the first free "Sheet1", "Sheet2" and so on. With a Base
// a number is added even if Base itself is free: "Data" gives "Data (2)".
QString TXlsxBookData::FreeSheetName(const QString& Base) const {
    auto Taken = [&](const QString& Name) {
        return std::any_of(Sheets.begin(), Sheets.end(), [&](TXlsxWorksheet* S) {
            return S->Data().Name.compare(Name, Qt::CaseInsensitive) == 0;
        });
    };
    if (Base.isEmpty()) {
        for (int N = 1;; ++N)
            if (!Taken(u"Sheet%1"_qs.arg(N))) return u"Sheet%1"_qs.arg(N);
    }
    for (int N = 2;; ++N) {
        const QString Suffix = u" (%1)"_qs.arg(N);
        // Sheet names may have at most 31 characters, so Base is cut to make room: the suffix "
        // (2)" takes 4 and leaves 27, " (10)" leaves 26.
        const QString Name = Base.left(31 - Suffix.size()) + Suffix;
        if (!Taken(Name)) return Name;
    }
}

// Makes an empty sheet, or a copy of From, and enters it in the relations, content types and part
// order. Name must be free already. Relations and scoped names of From are not copied here; that
// is the work of CopySheetParts, which needs the part name chosen here.
TXlsxWorksheet* TXlsxBookData::NewSheet(const QString& Name, int Position, const TXlsxSheetData* From) {
    auto Data = From ? std::make_unique<TXlsxSheetData>(*From) : std::make_unique<TXlsxSheetData>();
    // Copying a QDomDocument shares its tree, so without the deep clone a change to one sheet's
    // shell would show up in the other.
    if (From) Data->Shell = From->Shell.cloneNode(true).toDocument();
    Data->Name = Name;
    // A copy doesn't take over attributes such as "state" from the original's workbook entry.
    Data->SheetExtra.clear();
    Data->Deleted = false;
    Data->Dirty = true;
    Data->CellsDirty = From ? From->CellsDirty : false;
    if (!From) {
        Data->Raw = XlsxNewSheetXml();
        XlsxReadSheet(*Data, QString(), SharedStrings.size());
    }
    // part name, relation id and sheet id not yet used
    int N = 1;
    // Both containers are asked because a sheet added here is entered in PartOrder but not in
    // Parts.
    while (Parts.contains(u"xl/worksheets/sheet%1.xml"_qs.arg(N)) ||
           PartOrder.contains(u"xl/worksheets/sheet%1.xml"_qs.arg(N)))
        ++N;
    Data->PartName = u"xl/worksheets/sheet%1.xml"_qs.arg(N);
    QStringList Ids;
    for (const QDomElement& R : XlsxChildren(WorkbookRels.documentElement(), u"Relationship"_qs))
        Ids.append(R.attribute(u"Id"_qs));
    int Id = 1;
    while (Ids.contains(u"rId%1"_qs.arg(Id))) ++Id;
    Data->RelId = u"rId%1"_qs.arg(Id);
    int SheetId = 0;
    // One above the highest id in use: ids 1, 2 and 5 give 6.
    for (TXlsxWorksheet* S : Sheets) SheetId = std::max(SheetId, S->Data().SheetId);
    Data->SheetId = SheetId + 1;

    QDomElement Rel = WorkbookRels.createElement(u"Relationship"_qs);
    Rel.setAttribute(u"Id"_qs, Data->RelId);
    Rel.setAttribute(u"Type"_qs, WorksheetType);
    QString Target = Data->PartName;
    const QString Folder = WorkbookPart.left(WorkbookPart.lastIndexOf(u'/') + 1);
    // The target is written relative to the workbook's folder: with "xl/workbook.xml" it is
    // "worksheets/sheet2.xml". For a workbook in another folder it becomes absolute, with a
    // leading slash.
    Rel.setAttribute(u"Target"_qs, Target.startsWith(Folder) ? Target.mid(Folder.size()) : u'/' + Target);
    WorkbookRels.documentElement().appendChild(Rel);
    QDomElement Override = ContentTypes.createElement(u"Override"_qs);
    Override.setAttribute(u"PartName"_qs, u'/' + Data->PartName);
    Override.setAttribute(u"ContentType"_qs, WorksheetContent);
    ContentTypes.documentElement().appendChild(Override);
    PartOrder.append(Data->PartName);

    std::unique_ptr<TXlsxWorksheet> Sheet(new TXlsxWorksheet(Book, std::move(Data)));
    TXlsxWorksheet* Result = Sheet.get();
    // Position is zero-based and the new sheet goes before the one now there; the number of
    // sheets, or more, means the end.
    Sheets.insert(Sheets.begin() + std::clamp(Position, 0, int(Sheets.size())), Result);
    AllSheets.push_back(std::move(Sheet));
    SetStructureDirty();
    return Result;
}

// Replaces the number before the extension with the first free one from 1:
// "xl/drawings/drawing1.xml" gives "xl/drawings/drawing2.xml" if 1 is taken and 2 is not. Folder
// and extension stay, so content types set by extension still fit and the copy lies beside its
// original.
QString TXlsxBookData::FreePartName(const QString& Like) const {
    static const QRegularExpression Numbered(u"^(.*?)(\\d*)(\\.[^./]+)$"_qs);
    const QRegularExpressionMatch M = Numbered.match(Like);
    const QString Stem = M.hasMatch() ? M.captured(1) : Like;
    const QString Ext = M.hasMatch() ? M.captured(3) : QString();
    for (int N = 1;; ++N) {
        const QString Name = Stem + QString::number(N) + Ext;
        if (!Parts.contains(Name) && !PartOrder.contains(Name)) return Name;
    }
}

// Copies a part with all it refers to and returns the new name. Done maps originals to copies, so
// a part reached by two routes is copied once.
QString TXlsxBookData::CopyPart(const QString& Part, QMap<QString, QString>& Done) {
    if (const auto It = Done.constFind(Part); It != Done.cend()) return It.value();
    const QString Name = FreePartName(Part);
    // Must be entered before CopyRels runs: parts that refer to each other would otherwise recurse
    // without end.
    Done[Part] = Name;
    Parts[Name] = Parts.value(Part);
    PartOrder.append(Name);
    // A part without an Override entry gets its type from its extension, and then nothing has to
    // be added.
    for (const QDomElement& O : XlsxChildren(ContentTypes.documentElement(), u"Override"_qs)) {
        if (O.attribute(u"PartName"_qs) != u'/' + Part) continue;
        QDomElement Copy = O.cloneNode(true).toElement();
        Copy.setAttribute(u"PartName"_qs, u'/' + Name);
        ContentTypes.documentElement().appendChild(Copy);
        break;
    }
    CopyRels(Part, Name, Done);
    return Name;
}

// Writes the relations of From as those of To, with each target copied through CopyPart. Relation
// ids stay the same, so the r:id references in the copied XML still hold. A part without relations
// needs nothing.
void TXlsxBookData::CopyRels(const QString& From, const QString& To, QMap<QString, QString>& Done) {
    const QString Rels = XlsxRelsPartOf(From);
    if (!Parts.contains(Rels)) return;
    QDomDocument Doc = ParseXml(Parts.value(Rels), Rels, FileName);
    for (QDomElement R : XlsxChildren(Doc.documentElement(), u"Relationship"_qs)) {
        // External targets lie outside the package. Images are shared between original and copy,
        // so their relation is kept unchanged.
        if (R.attribute(u"TargetMode"_qs) == u"External"_qs || R.attribute(u"Type"_qs).endsWith(u"/image"_qs))
            continue;
        const QString Target = R.attribute(u"Target"_qs);
        const QString Part = XlsxResolveTarget(From, Target);
        if (!Parts.contains(Part)) continue;
        const QString Copy = CopyPart(Part, Done);
        // the copy sits beside its original: only the file name changes
        const qsizetype Slash = Target.lastIndexOf(u'/');
        R.setAttribute(u"Target"_qs, Target.left(Slash + 1) + Copy.mid(Copy.lastIndexOf(u'/') + 1));
    }
    const QString NewRels = XlsxRelsPartOf(To);
    // The -1 writes the XML without indentation or added line breaks.
    Parts[NewRels] = Doc.toByteArray(-1);
    if (!PartOrder.contains(NewRels)) PartOrder.append(NewRels);
}

// Completes a copy made by NewSheet. To must have its final part name and sheet name by now, since
// both go into what is written here.
void TXlsxBookData::CopySheetParts(TXlsxWorksheet* From, TXlsxWorksheet* To) {
    QMap<QString, QString> Done;
    CopyRels(From->Data().PartName, To->Data().PartName, Done);
    const QString OldPrefix = XlsxSheetPrefix(From->Data().Name);
    const QString NewPrefix = XlsxSheetPrefix(To->Data().Name);
    // The value may quote the sheet name even where quotes aren't required, so this form is
    // replaced as well as the one XlsxSheetPrefix gives. An apostrophe in the name is doubled
    // inside quotes: It's becomes 'It''s'!.
    const QString Quoted = u'\'' + QString(From->Data().Name).replace(u'\'', u"''"_qs) + u"'!"_qs;
    // The count is taken first because the loop appends to Names; the copies themselves must not
    // be visited.
    const qsizetype Count = Names.size();
    for (qsizetype I = 0; I < Count; ++I) {
        if (Names[I].Sheet != From) continue;
        TXlsxDefinedName Name = Names[I];
        Name.Sheet = To;
        Name.Value.replace(Quoted, NewPrefix).replace(OldPrefix, NewPrefix);
        Names.append(Name);
    }
    SetStructureDirty();
}

// Sheet must be in the list and must not be the last one left, since the next active sheet is
// picked from the rest. The object stays in AllSheets, marked as deleted and without cells.
void TXlsxBookData::RemoveSheet(TXlsxWorksheet* Sheet) {
    TXlsxSheetData& D = Sheet->Data();
    const auto At = std::find(Sheets.begin(), Sheets.end(), Sheet);
    const qsizetype Index = At - Sheets.begin();
    Sheets.erase(At);
    D.Deleted = true;
    D.Cells.Clear();
    for (const QDomElement& R : XlsxChildren(WorkbookRels.documentElement(), u"Relationship"_qs))
        if (R.attribute(u"Id"_qs) == D.RelId) WorkbookRels.documentElement().removeChild(R);
    for (const QDomElement& O : XlsxChildren(ContentTypes.documentElement(), u"Override"_qs))
        if (O.attribute(u"PartName"_qs) == u'/' + D.PartName) ContentTypes.documentElement().removeChild(O);
    // With the names gone from the part lists, NewSheet can give the same part name to a later
    // sheet.
    PartOrder.removeAll(D.PartName);
    PartOrder.removeAll(XlsxRelsPartOf(D.PartName));
    Parts.remove(D.PartName);
    Names.removeIf([&](const TXlsxDefinedName& N) { return N.Sheet == Sheet; });
    if (Active == Sheet) {
        // The sheet that moved into the gap becomes active, or the new last one. Removing B from
        // A, B, C picks C; removing C has index 2, limited to 1, and picks B.
        Active = Sheets[std::min<qsizetype>(Index, Sheets.size() - 1)];
        Active->Data().Dirty = true;
    }
    TXlsxApplication::TClip& Clip = Book->Application()->Clip();
    // The clipboard refers to a sheet and doesn't hold its cells, so it is emptied when that sheet
    // goes.
    if (Clip.Sheet == Sheet) Clip = TXlsxApplication::TClip();
    SetStructureDirty();
}

// ---- sheets of a workbook

int TXlsxSheets::Count() const {
    FBook->Data().Check();
    return int(FBook->Data().Sheets.size());
}

// Sheets are numbered from 1, while the vector starts at 0.
TXlsxWorksheet* TXlsxSheets::Item(int Index) const {
    const TXlsxBookData& D = FBook->Data();
    D.Check();
    if (Index < 1 || Index > int(D.Sheets.size()))
        throw EXlsxError(u"シート %1 はありません。"_qs.arg(Index));
    return D.Sheets[Index - 1];
}

TXlsxWorksheet* TXlsxSheets::Item(const QString& Name) const {
    const TXlsxBookData& D = FBook->Data();
    D.Check();
    for (TXlsxWorksheet* S : D.Sheets)
        if (S->Data().Name.compare(Name, Qt::CaseInsensitive) == 0) return S;
    throw EXlsxError(u"シート \"%1\" はありません。"_qs.arg(Name));
}

TXlsxWorksheet* TXlsxSheets::Add() {
    TXlsxBookData& D = FBook->Data();
    D.Check();
    const auto At = std::find(D.Sheets.begin(), D.Sheets.end(), D.Active);
    // The new sheet takes the active sheet's position and pushes it one to the right, then becomes
    // active itself.
    TXlsxWorksheet* Sheet = D.NewSheet(D.FreeSheetName(QString()), int(At - D.Sheets.begin()), nullptr);
    Sheet->Activate();
    return Sheet;
}

// ---- workbook

TXlsxWorkbook::TXlsxWorkbook(TXlsxApplication* App)
    : FApp(App), FSheets(this), FData(std::make_unique<TXlsxBookData>()) {
    FData->Book = this;
}

// Defaulted here and not in the class because unique_ptr can delete TXlsxBookData only where that
// type is complete.
TXlsxWorkbook::~TXlsxWorkbook() = default;

TXlsxBookData& TXlsxWorkbook::Data() const {
    return *FData;
}

QString TXlsxWorkbook::FullName() const {
    FData->Check();
    return FData->FileName;
}

TXlsxWorksheet* TXlsxWorkbook::ActiveSheet() const {
    FData->Check();
    return FData->Active;
}

void TXlsxWorkbook::SaveAs(const QString& FileName) {
    FData->Check();
    FData->Save(FileName);
}

// Saves nothing. The object stays with the application so that old pointers can still be answered
// with an error, but its cells and parts are released. A second Close throws in Check.
void TXlsxWorkbook::Close() {
    FData->Check();
    FData->Closed = true;
    for (auto& S : FData->AllSheets) S->Data().Cells.Clear();
    FData->Parts.clear();
    if (FApp->ActiveWorkbook() == this) {
        // Closed is already set, so this book is not in the list. The most recently created book
        // still open becomes active, or none.
        const auto Open = FApp->OpenBooks();
        FApp->SetActiveWorkbook(Open.empty() ? nullptr : Open.back());
    }
}

// ---- workbooks

int TXlsxWorkbooks::Count() const {
    return int(FApp->OpenBooks().size());
}

// Numbers run from 1 over the open books in order of creation, so they shift when an earlier book
// is closed.
TXlsxWorkbook* TXlsxWorkbooks::Item(int Index) const {
    const auto Open = FApp->OpenBooks();
    if (Index < 1 || Index > int(Open.size()))
        throw EXlsxError(u"ワークブック %1 はありません。"_qs.arg(Index));
    return Open[Index - 1];
}

TXlsxWorkbook* TXlsxWorkbooks::Add() {
    FApp->CheckAlive();
    TXlsxWorkbook* Book = FApp->NewBook();
    QStringList Order;
    const QMap<QString, QByteArray> Parts = XlsxNewPackage(Order);
    Book->Data().LoadPackage(QString(), Parts, Order);
    // The package exists in memory only, so its structure, styles and first sheet are marked as
    // needing to be written.
    Book->Data().StructureDirty = true;
    Book->Data().Styles.Dirty = true;
    Book->Data().Sheets[0]->Data().Dirty = true;
    // The package brings the first sheet, so counting starts at 1, and N is also the position at
    // the end of the list. A setting of 3 gives Sheet1, Sheet2 and Sheet3.
    for (int N = 1; N < FApp->SheetsInNewWorkbook(); ++N)
        Book->Data().NewSheet(Book->Data().FreeSheetName(QString()), N, nullptr);
    FApp->SetActiveWorkbook(Book);
    return Book;
}

// Reads all entries into memory and closes the zip before the parts are interpreted, so the file
// is not held open while the book is in use.
TXlsxWorkbook* TXlsxWorkbooks::Open(const QString& FileName) {
    FApp->CheckAlive();
    QuaZip Zip(FileName);
    if (!QFileInfo::exists(FileName))
        throw EXlsxError(EXlsxError::xeOpen, FileName, u"ファイルがありません。"_qs);
    if (!Zip.open(QuaZip::mdUnzip))
        throw EXlsxError(EXlsxError::xeOpen, FileName,
                         u"zip 形式ではありません (%1)。"_qs.arg(Zip.getZipError()));
    QMap<QString, QByteArray> Parts;
    QStringList Order;
    QuaZipFile Entry(&Zip);
    for (bool More = Zip.goToFirstFile(); More; More = Zip.goToNextFile()) {
        const QString Name = Zip.getCurrentFileName();
        // Entries ending in a slash are folders and have no content.
        if (Name.endsWith(u'/')) continue;
        if (!Entry.open(QIODevice::ReadOnly))
            throw EXlsxError(EXlsxError::xeOpen, FileName, Name + u" を読めません。"_qs);
        Parts[Name] = Entry.readAll();
        // Closing sets the error code anew, so the one from reading is kept first. The check after
        // closing is needed too, because a checksum mismatch is reported only then.
        const int Error = Entry.getZipError();
        Entry.close();
        if (Error != 0 || Entry.getZipError() != 0)
            throw EXlsxError(EXlsxError::xeOpen, FileName, Name + u" が壊れています。"_qs);
        Order.append(Name);
    }
    Zip.close();
    TXlsxWorkbook* Book = FApp->NewBook();
    try {
        // The absolute path is stored, so FullName doesn't depend on a later change of the working
        // directory.
        Book->Data().LoadPackage(QFileInfo(FileName).absoluteFilePath(), Parts, Order);
    } catch (...) {
        // NewBook has already put the book in the application's list. Marked as closed, it is left
        // out of OpenBooks, and the previously active book stays active.
        Book->Data().Closed = true;
        throw;
    }
    FApp->SetActiveWorkbook(Book);
    return Book;
}

// ---- application

TXlsxApplication::TXlsxApplication() : FBooks(this), FClip(std::make_unique<TClip>()) {}

TXlsxApplication::~TXlsxApplication() = default;

void TXlsxApplication::CheckAlive() const {
    if (FQuitted) throw EXlsxError(u"アプリケーションは終了しています。"_qs);
}

QString TXlsxApplication::Version() const {
    CheckAlive();
    return u"16.0"_qs;
}

bool TXlsxApplication::DisplayAlerts() const {
    CheckAlive();
    return FDisplayAlerts;
}

void TXlsxApplication::SetDisplayAlerts(bool Value) {
    CheckAlive();
    FDisplayAlerts = Value;
}

int TXlsxApplication::SheetsInNewWorkbook() const {
    CheckAlive();
    return FSheetsInNewWorkbook;
}

void TXlsxApplication::SetSheetsInNewWorkbook(int Value) {
    CheckAlive();
    // A value out of range throws and leaves the old setting in place.
    if (Value < 1 || Value > 255)
        throw EXlsxError(u"新しいブックのシート数は 1 ～ 255 です: %1"_qs.arg(Value));
    FSheetsInNewWorkbook = Value;
}

TXlsxWorkbooks& TXlsxApplication::WorkBooks() {
    CheckAlive();
    return FBooks;
}

TXlsxWorkbook* TXlsxApplication::ActiveWorkbook() const {
    CheckAlive();
    return FActive;
}

TXlsxWorksheet* TXlsxApplication::ActiveSheet() const {
    CheckAlive();
    // Without an active workbook the result is null and no error is raised.
    return FActive ? FActive->ActiveSheet() : nullptr;
}

// Builds a new list at each call, in order of creation, so callers may close books while they go
// through it.
std::vector<TXlsxWorkbook*> TXlsxApplication::OpenBooks() const {
    CheckAlive();
    std::vector<TXlsxWorkbook*> Open;
    for (const auto& B : FAll)
        if (!B->Data().Closed) Open.push_back(B.get());
    return Open;
}

// The book is still empty when returned and has no sheets; the caller must load a package into it.
// Growth of FAll moves only the owning pointers, so the returned address stays valid.
TXlsxWorkbook* TXlsxApplication::NewBook() {
    FAll.push_back(std::unique_ptr<TXlsxWorkbook>(new TXlsxWorkbook(this)));
    return FAll.back().get();
}

// May be called more than once; later calls do nothing. Open books are closed without being saved.
void TXlsxApplication::Quit() {
    if (FQuitted) return;
    for (const auto& B : FAll)
        if (!B->Data().Closed) B->Close();
    FActive = nullptr;
    *FClip = TClip();
    // Must come last: Close goes through Check and CheckAlive, which throw as soon as this flag is
    // set.
    FQuitted = true;
}
