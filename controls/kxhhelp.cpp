/*
 * Answers the application's help requests with local HTML pages opened in the browser. The
 * constructor registers OnApplicationHelp with this as the key, and the destructor removes it by
 * the same key. A request first resolves the help file, and the page and pop-up paths are derived
 * from that file's folder. FPopupPos carries state between requests: HELP_SETPOPUP_POS stores it,
 * and a later HELP_CONTEXTPOPUP shows its text there.
 */
#include "controls/kxhhelp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include "core/kxsub_msg.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"

namespace {

inline constexpr char PopupFileName[] = "cshelp.txt";

bool IsHtmlPage(const QString& FileName) {
    return QFileInfo(FileName).suffix().compare(u"html", Qt::CaseInsensitive) == 0;
}

// The topic number of a ".topic" line; false for any other line.
bool TopicLine(const QString& Line, bool& HasNumber, qint64& Number) {
    const QString line = Line.trimmed();
    static const QString keyword = QStringLiteral(".topic");
    if (!line.startsWith(keyword, Qt::CaseInsensitive)) return false;
    // The keyword must end the line or be followed by white space, so ".topics 5" is ordinary
    // text.
    if (line.size() > keyword.size() && !line.at(keyword.size()).isSpace()) return false;
    // A missing or non-numeric rest clears HasNumber but still returns true: such a line ends the
    // running topic and starts none.
    Number = line.mid(keyword.size()).trimmed().toLongLong(&HasNumber);
    return true;
}

}  // namespace

THTMLHelp::THTMLHelp(QObject* AOwner) : QObject(AOwner) {
    SetApplicationHelpHandler([this](quint16 Command, qintptr Data,
                                     bool& CallHelp) { return OnApplicationHelp(Command, Data, CallHelp); },
                              this);
}

THTMLHelp::~THTMLHelp() {
    RemoveApplicationHelpHandler(this);
}

QString THTMLHelp::HelpFile() {
    const QString file = ApplicationHelpFile();
    if (!file.isEmpty()) return QFileInfo(file).absoluteFilePath();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("help/index.html"));
}

QString THTMLHelp::ContextPage(const QString& HelpFile, qintptr Context) {
    return QFileInfo(HelpFile).dir().absoluteFilePath(QString::number(Context) + u".html"_qs);
}

QString THTMLHelp::PopupText(const QString& FileText, qintptr Context) {
    QStringList lines = FileText.split(u'\n');
    QStringList text;
    bool inTopic = false;
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        bool hasNumber = false;
        qint64 number = 0;
        if (TopicLine(line, hasNumber, number)) {
            // The next ".topic" line of any kind ends the text, so a second block with the same
            // number is not appended.
            if (inTopic) break;
            inTopic = hasNumber && number == Context;
            continue;
        }
        if (inTopic) text << line;
    }
    while (!text.isEmpty() && text.first().trimmed().isEmpty()) text.removeFirst();
    while (!text.isEmpty() && text.last().trimmed().isEmpty()) text.removeLast();
    return text.join(u'\n');
}

bool THTMLHelp::OnApplicationHelp(quint16 Command, qintptr Data, bool& CallHelp) {
    const QString helpFile = HelpFile();
    if (!IsHtmlPage(helpFile)) return false;
    // From here on the request counts as handled, even for commands the switch ignores.
    CallHelp = false;

    QString failedPage;
    switch (Command) {
        case HELP_CONTEXT:
            if (const QString page = ContextPage(helpFile, Data); !OpenPage(page)) failedPage = page;
            break;
        case HELP_CONTENTS:
        case HELP_FINDER:
            if (!OpenPage(helpFile)) failedPage = helpFile;
            break;
        case HELP_CONTEXTPOPUP:
            // The page has priority and cshelp.txt is the fallback. Unlike the other commands, a
            // failure here shows no message.
            if (!OpenPage(ContextPage(helpFile, Data))) ShowPopup(helpFile, Data);
            break;
        case HELP_SETPOPUP_POS: {
            // The low 16 bits are x and the next 16 are y: 0x00C80064 gives (100, 200).
            const auto data = static_cast<quint64>(Data);
            FPopupPos = QPoint(static_cast<int>(data & 0xFFFFu), static_cast<int>((data >> 16) & 0xFFFFu));
            break;
        }
        default:
            break;
    }
    if (!failedPage.isEmpty())
        ShowMsg(u"ヘルプファイルを読込めませんでした。"_qs + u'\n' + QDir::toNativeSeparators(failedPage),
                MB_OK | MB_ICONERROR);
    return false;
}

bool THTMLHelp::OpenPage(const QString& FileName) {
    if (!QFileInfo(FileName).isFile()) return false;
    return OpenUrl(QUrl::fromLocalFile(FileName));
}

void THTMLHelp::ShowPopup(const QString& HelpFile, qintptr Context) {
    QFile file(QFileInfo(HelpFile).dir().absoluteFilePath(QString::fromLatin1(PopupFileName)));
    if (!file.open(QIODevice::ReadOnly)) return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = PopupText(decoder(file.readAll()), Context);
    if (text.isEmpty()) return;
    ShowTextPopup(FPopupPos, text, QApplication::activeWindow());
}
