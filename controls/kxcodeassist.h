#pragma once
// TkxCodeAssist: the completion list that opens under the SQL editor's caret, and the routine
// that fills it from the catalog.
//
// The popup is a child of the window that answered the editor's request. While it is open the
// user keeps typing: the keys go to the editor as well and narrow the list to the candidates
// that begin with the typed prefix; Tab, Enter, a blank, "%", ",", "." or ";" puts the chosen
// candidate into the editor in place of the word around the caret.

#include "platform/ui/listview.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/kxsub_codeassist.h"

class QLineEdit;
class QSizeGrip;
class QsciScintilla;
class TFDQuery;
class TkxMemo;

// The popup's size, kept by each editor and written back whenever its popup closes.
struct TkxCodeAssistSize {
    int Width = 256;
    int Height = 150;
    std::array<int, 2> ColumnWidth{125, 90};
    bool operator==(const TkxCodeAssistSize&) const = default;
};

class TkxCodeAssist : public TListView {
    Q_OBJECT
public:
    // Editor: the editor completed for; Owner: the window that answered the request, the
    // popup's parent; Pos: the caret point of the request in the editor's client pixels; Size:
    // the editor's popup size, read now and written back by Close. Starts hidden.
    TkxCodeAssist(QsciScintilla* Editor, QWidget* Owner, QPoint Pos, TkxCodeAssistSize& Size);
    ~TkxCodeAssist() override;

    // The editor, or nullptr once it is gone.
    QsciScintilla* Editor() const;

    // The two columns, with the widths kept by the editor.
    void AddColumns(const QString& First, const QString& Second);

    // Candidates, in the order they are offered. AsIs rows (key words, "*") are inserted as
    // they stand; any other caption is quoted as a name.
    void AddCandidate(const QString& Caption, const QString& SubItem, int Image, bool AsIs = false);
    // Takes the candidates whole; they replace any added before.
    void SetCandidates(std::vector<TCodeAssistEntry>&& Candidates);
    int CandidateCount() const { return int(FCandidates.size()); }
    void ClearCandidates();
    // The candidates that match the current prefix, in the order they are offered; the list
    // holds rows for the first of them only.
    int MatchCount() const;
    const TCodeAssistEntry& Match(int Index) const;

    // The typed prefix; its caret goes to the end.
    void SetBuffer(const QString& Buffer);
    QString Buffer() const;
    int BufferCaret() const;

    // Asked by ShowItems with the trimmed prefix before it filters: a new candidate list when
    // the current one may lack candidates of that prefix (it was fetched for a narrower one),
    // nothing when it holds them all. An exception closes the popup and passes on.
    using TRefill = std::function<std::optional<std::vector<TCodeAssistEntry>>(const QString& Prefix)>;
    void SetRefill(TRefill Refill) { FRefill = std::move(Refill); }

    // Refills the visible list for the current prefix.
    void ShowItems();
    // Appends the next matching candidate not yet listed; false when all are.
    bool AddItems();
    void AddItems(int Count);

    // Puts the selected row into the editor in place of the word around its caret; nothing
    // when no row is selected.
    void Accept();
    // Writes the size back, detaches from the editor, gives it the focus and frees the popup
    // (later, so that a key handler of the popup may call it).
    void Close();
    bool Closed() const { return FClosed; }

    // How many matching candidates are listed at first.
    int ItemMax = 100;

protected:
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Place(QPoint Pos);
    void SendKeyToEditor(int Key, Qt::KeyboardModifiers Modifiers, const QString& Text = QString());
    void AppendRow(int Index);

    QsciScintilla* FEditorPtr;
    QPointer<QWidget> FEditorGuard;
    TkxCodeAssistSize* FSize;
    std::vector<TCodeAssistEntry> FCandidates;
    QStringList FUpper;         // the captions upper-cased, made when a prefix first needs them
    bool FAllMatch = true;      // empty prefix: every candidate matches, FMatches unused
    std::vector<int> FMatches;  // else the matching candidates' indexes
    TRefill FRefill;
    QLineEdit* Buf;
    QSizeGrip* FGrip;
    bool FClosed = false;
};

// The open popup of an editor, or nullptr.
TkxCodeAssist* ActiveCodeAssist(const QsciScintilla* Editor);
// Closes the editor's popup; nothing when none is open.
void CloseCodeAssist(QsciScintilla* Editor);

// The word before the caret to be completed, from the caret row's text and the caret's
// UTF-16 column in it: a qualified name comes whole, ending with a typed ".".
QString GetCodeAssistToken(const QString& RowText, int Col);
// The same for the editor's caret.
QString GetCodeAssistToken(QsciScintilla* Editor);

// The text a candidate name (a raw name from the catalog) is inserted as: bare when the server
// reads it back as itself, that is an identifier that begins with a letter of any script or "_"
// and holds only letters, digits, "_" and "$", in lower case, and no key word; otherwise
// double-quoted with inner quotes doubled. So my_table and 社員 go in bare, MyTable, order-line
// and user quoted, whatever GlobalOption.UseLowerName says; a text that looks quoted is a name
// like any other.
QString CodeAssistQuoteName(const QString& Name);

// Completion for Memo, asked by the window Owner (the popup's parent) at the caret point Pos
// of the request (editor client pixels): nothing when the CodeAssist option is off or the
// editor has a popup open; otherwise the catalog lookups on Query (a second query on its
// connection reads the key columns) and a popup of the candidates, or the single match put in
// at once. The key words are GlobalReserveWords; the popup size is the editor's CASize. In a
// routine's window (a TkxSourceObjectInfo up from the editor's owner) the routine's arguments
// come first. Database errors reach the caller and leave no popup behind. DBAMode is not
// consulted.
void CodeAssist(TkxMemo* Memo, QWidget* Owner, TFDQuery& Query, const QString& Schema, int ServerVersion,
                bool IsEDB, bool DBAMode, QPoint Pos);
