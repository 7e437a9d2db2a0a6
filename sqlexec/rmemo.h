#pragma once
// TfraMemo: the SQL editor frame that the SQL window and the definition windows embed. The
// editor txtSQL, a header tool bar whose buttons run the main window's edit actions, and a tool
// palette on the right edge: an accordion of four categories, a footer with the font size and a
// close button, a splitter, and the "<<" strip that brings a hidden palette back.
//
// The frame works on the connection window of the TkxForm it sits in (found up its parent
// chain). The palette keeps its state under EDITOR: ShowToolPallete and ToolPalleteIndex are read
// at creation and written at destruction, SchemaDisp read by ShowData and written when a tree
// scope is chosen.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolBar;
class QToolButton;
class TFDQuery;
class TkxActionList;
class TkxForm;
class TkxMemo;
class TfrmObjectIntf;

// One category of the palette: a header of fixed height and a body that shows while it is
// expanded. Clicking the header asks the group to expand it.
class TkxCategoryPanel : public QWidget {
    Q_OBJECT
public:
    TkxCategoryPanel(const QString& Caption, int HeaderHeight, QWidget* Parent);

    QString Caption() const;
    bool Expanded() const { return FExpanded; }
    // The header and the body; the body is hidden while collapsed.
    QToolButton* Header() const { return FHeader; }
    QWidget* Body() const { return FBody; }

    void SetExpanded(bool Value);

signals:
    void HeaderClicked();

private:
    QToolButton* FHeader;
    QWidget* FBody;
    int FHeaderHeight;
    bool FExpanded = false;
};

// What the host window names for the file name that "名前を付けて保存" proposes: the schema (or
// the owner) and the object's name; an empty name proposes "Script.sql". Definition windows
// implement it; other hosts propose "Script.sql".
class TkxMemoFileNameSource {
public:
    virtual ~TkxMemoFileNameSource() = default;
    virtual void MemoFileNameParts(QString& Schema, QString& Name) const = 0;
};

// What the save dialog of "名前を付けて保存" is asked, and what it answers.
struct TMemoSaveDialogRequest {
    QString Title;
    QString FileName;  // proposed name, no folder
    QStringList Filters;
};
struct TMemoSaveDialogAnswer {
    QString FileName;     // empty: cancelled
    int FilterIndex = 0;  // the filter entry chosen, from 0
};
using TMemoSaveDialogHook =
    std::function<TMemoSaveDialogAnswer(QWidget* Parent, const TMemoSaveDialogRequest&)>;

class TfraMemo : public QWidget {
    Q_OBJECT
public:
    explicit TfraMemo(QWidget* Parent);
    ~TfraMemo() override;

    // Palette widths.
    static constexpr int DesignPaletteWidth = 310;
    static constexpr int DefaultPaletteWidth = 300;
    static constexpr int MinPaletteWidth = 100;
    static constexpr int SplitterWidth = 5;
    static constexpr int OpenStripWidth = 26;
    static constexpr int CategoryHeaderHeight = 18;

    // Category indexes, as ToolPalleteIndex keeps them.
    enum TCategory { ctObjTree = 0, ctEditFunc = 1, ctRefSearch = 2, ctConvert = 3 };

    // Binds the frame to its host's connection window and initialises the palette (nothing when
    // the frame is in no TkxForm), then loads the object tree.
    void ShowData();
    // The host's connection window changed: re-binds the palette's queries, reloads the tree.
    void DBChanged();

    // The width of a text in editor columns: TAB the editor's tab width, a code unit that is one
    // byte in both CP932 and UTF-8 (U+0000..U+007F) 1, any other code unit 2.
    int StrByteLength(const QString& i_sText) const;

    // The proposed name of "名前を付けて保存": "Script.sql" without a name, else
    // [schema "."] name ".sql", each part made a safe file-name component.
    static QString ProposedFileName(const QString& Schema, const QString& Name);
    // The chosen name with ".sql" (filter 0 and any other) or ".txt" (filter 1) appended unless
    // it already has a known extension.
    static QString FileNameWithExtension(const QString& FileName, int FilterIndex);
    // Saves the editor text under a new name (the work of actSaveNewFile); a write failure
    // raises and leaves the modified flag set. False when the user cancelled.
    bool SaveNewFile();
    // Replaces the save dialog (tests); an empty hook brings the file dialog back.
    static void SetSaveDialogHook(TMemoSaveDialogHook Hook);

    // The palette.
    void ShowPalette();
    void HidePalette();
    // Expands category Index (0..3) and collapses the others; one category is always open.
    void ExpandCategory(int Index);
    // Gives the expanded category its height in the group.
    void SizeCategories();

    bool ShowToolPallete() const { return L_bShowToolPallete; }
    int ToolPalleteIndex() const { return L_iToolPalleteIndex; }
    int SchemaDisp() const { return L_nSchemaDisp; }
    int RememberedPaletteWidth() const { return L_wPaletteWidth; }
    // nullptr before ShowData and once that window is gone.
    TfrmObjectIntf* OwnerForm() const { return FOwnerWidget ? L_wOwnerForm : nullptr; }
    // The TkxForm the frame sits in, or nullptr.
    TkxForm* HostForm() const;

    // The editor's font size, which spnFontSize follows.
    int EditorFontSize() const;

    TkxMemo* txtSQL;
    QWidget* pnlHeader;
    QLabel* lblFileName;
    QToolBar* tlbHeader;
    QToolButton* btnSaveNewFile;
    QToolButton* btnOpenEditOption;
    QWidget* pnlBody;  // the editor and the palette below the header
    QWidget* splPalette;
    QWidget* pnlToolPalette;
    QWidget* ctgToolPalette;
    QWidget* pnlToolPaletteFooter;
    QLabel* lblFontSize;
    QSpinBox* spnFontSize;
    QPushButton* btnToolPaletteClose;
    QLabel* pnlPaletteOpen;
    TkxCategoryPanel* cpnlObjTree;
    TkxCategoryPanel* cpnlEditFunc;
    TkxCategoryPanel* cpnlRefSearch;
    TkxCategoryPanel* cpnlConvert;
    QWidget* pnlObjTreeHead;
    QComboBox* cmbTree;
    TFDQuery* qryObjTree;
    TFDQuery* qryObjList;

    TkxActionList* actEditor;
    QAction* actSaveNewFile;
    QAction* actOpenEditOption;
    QAction* actShowPalette;
    QAction* actHidePalette;

    // The header buttons and the main-window action each one runs, in tool-bar order after
    // btnSaveNewFile.
    static const QList<QPair<QString, QString>>& HeaderButtonActions();

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildHeader();
    void BuildPalette();
    void BindHeaderActions();
    void InitPalette();
    void ReadPaletteSettings();
    void WritePaletteSettings();
    void ReadSchemaDisp();
    void cmbTreeSelect(int Index);
    void SetEditorFontSize(int Size);
    void WheelFontSize(int Steps);
    void ApplicationDeactivated();
    void BindPaletteQueries();
    // The object palette's tree and reverse lookup: not built yet; loads nothing.
    void LoadObjectTree();
    void ClearReverseLookup();
    TkxCategoryPanel* Category(int Index) const;

    TfrmObjectIntf* L_wOwnerForm = nullptr;
    QPointer<QWidget> FOwnerWidget;  // L_wOwnerForm's window, to tell when it is gone
    int L_wPaletteWidth = 0;
    int L_nSchemaDisp = 1;
    bool L_bExpanding = false;
    bool L_bShowToolPallete = true;
    int L_iToolPalleteIndex = 0;
    int FWheelDelta = 0;
    bool FSettingFontSize = false;
    QList<QAction*> FHeaderSlots;  // the tool-bar places of HeaderButtonActions, in order
};
