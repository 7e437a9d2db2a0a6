#pragma once
// Inner state of workbooks and sheets, shared by the layer's files.

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "platform/xlsx/xlsx.h"
#include "platform/xlsx/xlsxstore.h"

// The child elements Name of Parent, taken before any is removed.
inline QList<QDomElement> XlsxChildren(const QDomElement& Parent, const QString& Name) {
    QList<QDomElement> List;
    for (QDomElement E = Parent.firstChildElement(Name); !E.isNull(); E = E.nextSiblingElement(Name))
        List.append(E);
    return List;
}

using TXlsxAttributes = QList<std::pair<QString, QString>>;

struct TXlsxRect {
    int Row, Column, LastRow, LastColumn;
    bool Inside(const TXlsxRect& O) const {
        return Row >= O.Row && LastRow <= O.LastRow && Column >= O.Column && LastColumn <= O.LastColumn;
    }
    bool Overlaps(const TXlsxRect& O) const {
        return Row <= O.LastRow && O.Row <= LastRow && Column <= O.LastColumn && O.Column <= LastColumn;
    }
};

struct TXlsxRowInfo {
    double Height = 0;  // 0: the default height
    bool CustomHeight = false;
    quint32 Style = 0;
    bool CustomFormat = false;
    TXlsxAttributes Extra;  // other attributes, kept as read
    bool IsDefault() const { return Height == 0 && !CustomFormat && Extra.isEmpty(); }
};

struct TXlsxColInfo {
    double Width = 0;  // 0: the default width
    bool CustomWidth = false;
    quint32 Style = 0;
    TXlsxAttributes Extra;
    bool operator==(const TXlsxColInfo& O) const {
        return Width == O.Width && CustomWidth == O.CustomWidth && Style == O.Style && Extra == O.Extra;
    }
};

// The workbook's cell formats (styles part, cellXfs).
struct TXlsxStyles {
    QDomDocument Doc;
    QDomElement CellXfs;
    QList<QDomElement> Xfs;
    QMap<int, QString> NumFmts;            // custom number formats by id
    QHash<quint64, quint32> Derived;       // (style, format id) -> style
    mutable std::vector<qint8> TextCache;  // per style: -1 unknown, 0, 1
    bool Dirty = false;

    void Load(const QByteArray& Xml);
    int FormatId(quint32 Style) const;
    bool IsText(quint32 Style) const;
    QString FormatCode(quint32 Style) const;
    // The style like Style but with the number format Code.
    quint32 WithFormat(quint32 Style, const QString& Code);
};

struct TXlsxSheetData {
    QString Name;
    QString PartName;  // "xl/worksheets/sheet1.xml"
    QString RelId;
    int SheetId = 0;
    TXlsxAttributes SheetExtra;  // other attributes of its entry in the workbook ("state")
    bool Deleted = false;
    bool Dirty = false;       // to be written from the fields below
    bool CellsDirty = false;  // cell values or formulas changed
    QByteArray Raw;           // the part as read, written while not dirty
    QDomDocument Shell;       // the part without its cells ("<sheetData/>")
    TXlsxCellStore Cells;
    std::map<int, TXlsxRowInfo> RowInfo;
    std::map<int, TXlsxColInfo> ColInfo;
    QList<TXlsxRect> Merges;
    QString ActiveCell = u"A1"_qs;
    QString Selection = u"A1"_qs;
};

struct TXlsxDefinedName {
    QString Name;
    TXlsxWorksheet* Sheet = nullptr;  // sheet scope, or null for the workbook
    QString Value;
    TXlsxAttributes Extra;
};

struct TXlsxBookData {
    TXlsxWorkbook* Book = nullptr;
    QString FileName;
    bool Closed = false;
    QStringList PartOrder;            // parts in file order
    QMap<QString, QByteArray> Parts;  // parts as read, by name
    QDomDocument ContentTypes;
    QDomDocument WorkbookXml;
    QDomDocument WorkbookRels;
    QString WorkbookPart = u"xl/workbook.xml"_qs;
    bool StructureDirty = false;  // workbook, its relations and content types to be written
    TXlsxStyles Styles;
    QString StylesPart;
    QStringList SharedStrings;                               // plain text of the shared strings
    std::vector<TXlsxWorksheet*> Sheets;                     // in order
    std::vector<std::unique_ptr<TXlsxWorksheet>> AllSheets;  // deleted ones too
    TXlsxWorksheet* Active = nullptr;
    QList<TXlsxDefinedName> Names;

    void Check() const;
    void LoadPackage(const QString& FileName, const QMap<QString, QByteArray>& Parts,
                     const QStringList& Order);
    TXlsxWorksheet* NewSheet(const QString& Name, int Position, const TXlsxSheetData* From);
    QString FreeSheetName(const QString& Base) const;
    // The sheet parts Copy needs: its relations with copies of their parts, its scoped names.
    void CopySheetParts(TXlsxWorksheet* From, TXlsxWorksheet* To);
    void RemoveSheet(TXlsxWorksheet* Sheet);
    QString FreePartName(const QString& Like) const;
    QString CopyPart(const QString& Part, QMap<QString, QString>& Done);
    void CopyRels(const QString& From, const QString& To, QMap<QString, QString>& Done);
    void SetStructureDirty() { StructureDirty = true; }
    void Save(const QString& FileName);
};

struct TXlsxApplication::TClip {
    TXlsxWorksheet* Sheet = nullptr;
    TXlsxRect Rect{0, 0, 0, 0};
};

// XML of a new workbook's parts.
QMap<QString, QByteArray> XlsxNewPackage(QStringList& Order);
QByteArray XlsxNewSheetXml();
// The rels part of a part: "xl/_rels/workbook.xml.rels".
QString XlsxRelsPartOf(const QString& Part);
// A relation target relative to the part's folder, made a part name.
QString XlsxResolveTarget(const QString& Part, const QString& Target);
