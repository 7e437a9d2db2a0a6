#pragma once
// The workbook layer: an application object with its workbooks, sheets and ranges, written as
// .xlsx files of our own (zip of XML parts).
//
// Rows and columns count from 1; a call past row 1,048,576 or column 16,384 raises. Every
// failure raises EXlsxError. After Quit, or once a workbook is closed or a sheet deleted, the
// objects stay valid to hold but every call on them raises.
//
// Values: a QString stays text (also "001"); integers and doubles are numbers; bool is a
// boolean; a null or invalid QVariant empties the cell; anything else is written as its text.
// Pasted text (PasteSpecial) holds TAB between cells and CR LF between rows; a field in double
// quotes may hold TAB, LF and doubled quotes. In cells formatted "@" it stays text; elsewhere a
// plain decimal ("-12.5") becomes a number. An empty field empties its cell.
//
// A workbook opened from a file keeps what it does not change: parts it never touches are
// written back byte for byte, and changed sheets keep their other elements. Cells are held
// compactly and streamed into the file when it is saved.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "platform/xlsx/xlsxerror.h"

class TXlsxApplication;
class TXlsxWorkbook;
class TXlsxWorksheet;
struct TXlsxBookData;
struct TXlsxSheetData;

inline constexpr int XlsxMaxRows = 1048576;
inline constexpr int XlsxMaxColumns = 16384;

// A block of cells on one sheet, held by value. Whole rows and whole columns are ranges too.
class TXlsxRange {
public:
    TXlsxRange() = default;

    TXlsxWorksheet* Worksheet() const { return FSheet; }
    int Row() const { return FRow; }
    int Column() const { return FColumn; }
    int RowCount() const { return FLastRow - FRow + 1; }
    int ColumnCount() const { return FLastColumn - FColumn + 1; }
    // "A1", "B2:C4".
    QString Address() const;

    // The cell at (Row, Column) counted from this range's top left.
    TXlsxRange Cells(int Row, int Column) const;

    // The top left cell's value: QString, double, bool, or an invalid QVariant when empty.
    QVariant Value() const;
    // One value into every cell of the range.
    void SetValue(const QVariant& Value) const;
    // Rows of values from the top left; the range's own size does not limit it.
    void SetValue(const QList<QVariantList>& Values) const;
    // The top left cell's formula ("=A1*2"), or empty.
    QString Formula() const;
    void SetFormula(const QString& Formula) const;

    // "@" is text, "General" the default; other codes are kept as given.
    QString NumberFormat() const;
    void SetNumberFormat(const QString& Format) const;
    double ColumnWidth() const;
    void SetColumnWidth(double Width) const;
    double RowHeight() const;
    void SetRowHeight(double Height) const;

    // The sheet's active cell and selection.
    void Activate() const;
    void Select() const;

    // Copy keeps the block for a later PasteSpecial(); Copy(Destination) pastes it at once
    // with its top left on Destination's. Values, styles, merges inside the block and
    // formulas (relative references moved) go along; a block from column 1 also carries row
    // heights. Only within one workbook.
    void Copy() const;
    void Copy(const TXlsxRange& Destination) const;
    // The block last copied, from this range's top left.
    void PasteSpecial() const;
    // Text from this range's top left.
    void PasteSpecial(const QString& Text) const;

private:
    friend class TXlsxWorksheet;
    TXlsxRange(TXlsxWorksheet* Sheet, int Row, int Column, int LastRow, int LastColumn)
        : FSheet(Sheet), FRow(Row), FColumn(Column), FLastRow(LastRow), FLastColumn(LastColumn) {}

    TXlsxWorksheet* FSheet = nullptr;
    int FRow = 0;
    int FColumn = 0;
    int FLastRow = 0;
    int FLastColumn = 0;
};

class TXlsxWorksheet {
public:
    ~TXlsxWorksheet();

    TXlsxWorkbook* Workbook() const { return FBook; }
    // Position in the workbook, from 1.
    int Index() const;

    QString Name() const;
    // 1-31 characters, none of [ ] : * ? / \, not the name of another sheet (case ignored).
    void SetName(const QString& Name);
    void Activate();
    // A copy placed before Before (at the end when null) with its own parts and sheet-scoped
    // names, named "<name> (2)" or the next free number; it becomes the active sheet.
    TXlsxWorksheet* Copy(TXlsxWorksheet* Before = nullptr);
    // The last sheet of a workbook cannot be deleted.
    void Delete();

    TXlsxRange Cells(int Row, int Column);
    TXlsxRange Columns(int Column) { return Columns(Column, Column); }
    TXlsxRange Columns(int First, int Last);
    TXlsxRange Rows(int Row) { return Rows(Row, Row); }
    TXlsxRange Rows(int First, int Last);
    // "A1", "A1:C4", "A:C", "3:4".
    TXlsxRange Range(const QString& Address);
    TXlsxRange Range(const TXlsxRange& TopLeft, const TXlsxRange& BottomRight);

    TXlsxSheetData& Data() const;  // the layer's own use

private:
    friend class TXlsxWorkbook;
    friend struct TXlsxBookData;
    TXlsxWorksheet(TXlsxWorkbook* Book, std::unique_ptr<TXlsxSheetData> Data);

    TXlsxWorkbook* FBook;
    std::unique_ptr<TXlsxSheetData> FData;
};

// The sheets of a workbook, in order.
class TXlsxSheets {
public:
    int Count() const;
    // By position from 1, or by name (case ignored); raises when there is none.
    TXlsxWorksheet* Item(int Index) const;
    TXlsxWorksheet* Item(const QString& Name) const;
    TXlsxWorksheet* operator()(int Index) const { return Item(Index); }
    TXlsxWorksheet* operator()(const QString& Name) const { return Item(Name); }
    // A new empty sheet before the active one ("SheetN"); it becomes the active sheet.
    TXlsxWorksheet* Add();

private:
    friend class TXlsxWorkbook;
    explicit TXlsxSheets(TXlsxWorkbook* Book) : FBook(Book) {}
    TXlsxWorkbook* FBook;
};

class TXlsxWorkbook {
public:
    ~TXlsxWorkbook();

    TXlsxApplication* Application() const { return FApp; }
    // The file it was opened from or last saved as; empty for a new workbook never saved.
    QString FullName() const;

    TXlsxSheets& WorkSheets() { return FSheets; }
    TXlsxWorksheet* WorkSheets(int Index) { return FSheets.Item(Index); }
    TXlsxWorksheet* WorkSheets(const QString& Name) { return FSheets.Item(Name); }
    TXlsxWorksheet* ActiveSheet() const;

    // Writes the workbook through QSaveFile: only a complete file replaces an old one. A name
    // without the extension ".xlsx" gets it; ".xls" is refused.
    void SaveAs(const QString& FileName);
    // Discards the workbook without saving.
    void Close();

    TXlsxBookData& Data() const;  // the layer's own use

private:
    friend class TXlsxWorkbooks;
    friend class TXlsxApplication;
    explicit TXlsxWorkbook(TXlsxApplication* App);

    TXlsxApplication* FApp;
    TXlsxSheets FSheets;
    std::unique_ptr<TXlsxBookData> FData;
};

class TXlsxWorkbooks {
public:
    int Count() const;
    TXlsxWorkbook* Item(int Index) const;
    // A new workbook of SheetsInNewWorkbook sheets "Sheet1", "Sheet2" …; it becomes active.
    TXlsxWorkbook* Add();
    // A workbook read from a file; it becomes active.
    TXlsxWorkbook* Open(const QString& FileName);

private:
    friend class TXlsxApplication;
    explicit TXlsxWorkbooks(TXlsxApplication* App) : FApp(App) {}
    TXlsxApplication* FApp;
};

class TXlsxApplication {
public:
    TXlsxApplication();
    ~TXlsxApplication();
    TXlsxApplication(const TXlsxApplication&) = delete;
    TXlsxApplication& operator=(const TXlsxApplication&) = delete;

    QString Version() const;  // "16.0"
    bool DisplayAlerts() const;
    void SetDisplayAlerts(bool Value);
    int SheetsInNewWorkbook() const;
    void SetSheetsInNewWorkbook(int Value);  // 1 to 255

    TXlsxWorkbooks& WorkBooks();
    TXlsxWorkbook* ActiveWorkbook() const;
    TXlsxWorksheet* ActiveSheet() const;

    // Ends the application: open workbooks are discarded unsaved; every later call raises.
    void Quit();
    bool Quitted() const { return FQuitted; }

    // The layer's own use.
    void CheckAlive() const;
    void SetActiveWorkbook(TXlsxWorkbook* Book) { FActive = Book; }
    std::vector<TXlsxWorkbook*> OpenBooks() const;
    struct TClip;
    TClip& Clip() const { return *FClip; }

private:
    friend class TXlsxWorkbooks;
    TXlsxWorkbook* NewBook();

    TXlsxWorkbooks FBooks;
    std::vector<std::unique_ptr<TXlsxWorkbook>> FAll;  // closed ones too, so handles stay valid
    TXlsxWorkbook* FActive = nullptr;
    bool FDisplayAlerts = true;
    int FSheetsInNewWorkbook = 1;
    bool FQuitted = false;
    std::unique_ptr<TClip> FClip;
};
