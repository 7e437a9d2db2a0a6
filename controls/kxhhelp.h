#pragma once
// The main window's help component: takes every help request of the application and opens
// local HTML pages in the browser. The help file is the application's help file, else
// help/index.html beside the program; the page of context n is n.html in the same folder, and
// cshelp.txt there holds the pop-up texts (".topic n" lines, each followed by its text up to the
// next ".topic" line).

#include <QObject>
#include <QPoint>
#include <QString>

class THTMLHelp : public QObject {
    Q_OBJECT
public:
    // Becomes the application's help handler.
    explicit THTMLHelp(QObject* AOwner = nullptr);
    // Stops being the handler, if it still is.
    ~THTMLHelp() override;

    // The handler of every help request; returns false. A help file that is not an .html page
    // leaves CallHelp true and the request alone.
    bool OnApplicationHelp(quint16 Command, qintptr Data, bool& CallHelp);

    // The help file in use, as an absolute path.
    static QString HelpFile();
    // The page of a help context, beside the help file.
    static QString ContextPage(const QString& HelpFile, qintptr Context);
    // The text of topic Context in a cshelp.txt text; empty when it has none.
    static QString PopupText(const QString& FileText, qintptr Context);

    QPoint PopupPos() const { return FPopupPos; }

private:
    // Opens a page; false when the file is missing or the browser could not be started.
    bool OpenPage(const QString& FileName);
    // The context's pop-up text, shown at FPopupPos; nothing when there is none.
    void ShowPopup(const QString& HelpFile, qintptr Context);

    QPoint FPopupPos;
};
