// The search and replace dialogs through their real modal loops, alone and from the editor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <functional>

#include "controls/HReplfm.h"
#include "controls/HSchfm.h"
#include "controls/kxmemo_search.h"
#include "core/kxreg.h"
#include "core/kxsub_msg.h"

using namespace Qt::StringLiterals;
using B = QsciScintillaBase;

namespace {

// Runs each step on the next modal dialog that opens; a dialog a step leaves open, or one
// that opens after the last step, is cancelled.
class TDialogDriver {
public:
    using TStep = std::function<void(QDialog&)>;
    // Must be constructed before the call that opens a dialog, since that call blocks until the
    // dialog closes; the timer keeps ticking inside the dialog's own event loop. The connection
    // ends with FTimer, a member, so Poll() is not called on a destroyed driver.
    explicit TDialogDriver(QList<TStep> Steps) : FSteps(std::move(Steps)) {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }
    // Counts the dialogs handled and is also the index of the next step, so tests can check that a
    // dialog opened exactly as often as expected.
    int Opened = 0;

private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The "driven" property keeps later ticks from running another step on a dialog that is
        // still up. With no visible modal dialog the tick does nothing and the next one tries
        // again.
        if (!dialog || !dialog->isVisible() || dialog->property("driven").toBool()) return;
        // Marked before the step runs, because a step may enter a nested event loop in which this
        // timer fires again.
        dialog->setProperty("driven", true);
        if (Opened < FSteps.size()) FSteps[Opened](*dialog);
        ++Opened;
        // A step that closed the dialog has already hidden it, so its result stands. The pointer
        // is still good here: the dialog's loop cannot return before this slot does.
        if (dialog->isVisible()) dialog->reject();
    }
    QList<TStep> FSteps;
    QTimer FTimer;
};

const QString Root = u"\\Software\\Maravel\\KXP24"_s;

QString StoredString(const QString& Key, const QString& Name) {
    TkxRegistry reg;
    if (!reg.OpenKeyReadOnly(Root + Key)) return u"<no key>"_s;
    return reg.GetString(Name, u"<none>"_s);
}

// Removes the stored history, options and window position of both dialogs. The fixture calls it
// before and after each test, so no test starts from values another one left behind.
void ClearSettings() {
    TkxRegistry reg;
    reg.DeleteKey(Root + u"\\EDITOR\\SEARCH"_s);
    reg.DeleteKey(Root + u"\\EDITOR\\REPLACE"_s);
}

template <class TForm>
TForm& As(QDialog& D) {
    auto* form = qobject_cast<TForm*>(&D);
    EXPECT_NE(form, nullptr);
    return *form;
}

class SearchDialog : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }

    // Text and Options go in and come back as Execute leaves them; the other two flags are
    // dropped. The driver has to stand before Execute, which blocks until the step has closed the
    // dialog. The count of 1 also fails a test whose dialog never appeared.
    bool RunSearch(const TDialogDriver::TStep& Step, QString& Text, TSearchOptions& Options) {
        TDialogDriver driver({Step});
        bool notFind = false, research = false;
        const bool ok = TfrmEditSearch::Execute(Text, Options, notFind, research);
        EXPECT_EQ(driver.Opened, 1);
        return ok;
    }
    static TDialogDriver::TStep FindNext(const QString& Text, bool MatchCase = false) {
        // Captures by value, as the step runs after FindNext has returned and its arguments are
        // gone.
        return [=](QDialog& D) {
            auto& f = As<TfrmEditSearch>(D);
            f.cmbSearch->setEditText(Text);
            f.chkMatchCase->setChecked(MatchCase);
            f.btnFindNext->click();
        };
    }
};

}  // namespace

TEST_F(SearchDialog, HistoryKeeps32NewestFirstInTheSettings) {
    QStringList seeded;
    // Seeds a full history, newest first: t32 at the front, t1 at the end.
    for (int i = 32; i >= 1; --i) seeded << u"t%1"_s.arg(i);
    TkxRegIniView(Root).WriteString(u"EDITOR\\SEARCH\\SearchItems"_s, u"Text"_s, SearchHistoryText(seeded));

    QString text;
    TSearchOptions options;
    ASSERT_TRUE(RunSearch(FindNext(u"t33"_s), text, options));
    EXPECT_EQ(text, u"t33"_s);
    QStringList stored = SearchHistoryFromText(StoredString(u"\\EDITOR\\SEARCH\\SearchItems"_s, u"Text"_s));
    ASSERT_EQ(stored.size(), 32);
    EXPECT_EQ(stored.first(), u"t33"_s);
    EXPECT_FALSE(stored.contains(u"t1"_s));
    // With t33 put in front, t1 falls off the end and t2 becomes the last entry. The stored form
    // closes each entry with a line break, the last one included.
    EXPECT_TRUE(StoredString(u"\\EDITOR\\SEARCH\\SearchItems"_s, u"Text"_s).endsWith(u"t2\r\n"_s));

    // A text already in the list moves to the front instead of being added again, so the count
    // stays at 32 and nothing drops out.
    ASSERT_TRUE(RunSearch(FindNext(u"t20"_s), text, options));
    stored = SearchHistoryFromText(StoredString(u"\\EDITOR\\SEARCH\\SearchItems"_s, u"Text"_s));
    EXPECT_EQ(stored.size(), 32);
    EXPECT_EQ(stored.first(), u"t20"_s);
    EXPECT_EQ(stored.count(u"t20"_s), 1);
}

TEST_F(SearchDialog, OptionsAreStoredAsTextAndReturned) {
    QString text;
    TSearchOptions options = sfrReplaceAll;  // kept: the dialog only sets its own bits
    ASSERT_TRUE(RunSearch(
        [](QDialog& D) {
            auto& f = As<TfrmEditSearch>(D);
            EXPECT_FALSE(f.chkRegExp->isVisible());
            EXPECT_EQ(f.cmbSearch->maxVisibleItems(), 16);
            EXPECT_EQ(f.cmbSearch->insertPolicy(), QComboBox::NoInsert);
            EXPECT_TRUE(f.btnFindNext->isDefault());
            f.cmbSearch->setEditText(u"Emp"_s);
            f.chkMatchCase->setChecked(true);
            f.chkIncludeCRLF->setChecked(true);
            f.btnFindPrev->click();
        },
        text, options));
    // sfrReplaceAll was passed in and survives. sfrDown is missing because the dialog was closed
    // with the backward button, and sfrIncludeSpace comes along although the step ticked no box
    // for it.
    EXPECT_EQ(options, TSearchOptions(sfrReplaceAll | sfrMatchCase | sfrIncludeCRLF | sfrIncludeSpace));
    EXPECT_EQ(StoredString(u"\\EDITOR\\SEARCH\\Options"_s, u"MatchCase"_s), u"1"_s);
    EXPECT_EQ(StoredString(u"\\EDITOR\\SEARCH\\Options"_s, u"WholeWord"_s), u"0"_s);
    EXPECT_EQ(StoredString(u"\\EDITOR\\SEARCH\\Options"_s, u"IncludeCRLF"_s), u"1"_s);

    // The boxes come back on the next opening; the stored text fills the combo's list only.
    ASSERT_TRUE(RunSearch(
        [](QDialog& D) {
            auto& f = As<TfrmEditSearch>(D);
            EXPECT_TRUE(f.chkMatchCase->isChecked());
            // Filling the list must not select an entry, or the selection would overwrite the text
            // passed in. Both are "Emp" here, so the index of -1 is what tells them apart.
            EXPECT_EQ(f.cmbSearch->currentIndex(), -1);
            EXPECT_EQ(f.cmbSearch->currentText(), u"Emp"_s);  // the text passed in
            EXPECT_EQ(f.cmbSearch->itemText(0), u"Emp"_s);
            f.btnFindNext->click();
        },
        text, options));
    EXPECT_TRUE(options & sfrDown);
}

TEST_F(SearchDialog, UnreadableStoredValuesReadAsOff) {
    TkxRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Root + u"\\EDITOR\\SEARCH\\Options"_s, true));
    reg.WriteInteger(u"MatchCase"_s, 1);  // a DWORD, not a string
    reg.WriteString(u"WholeWord"_s, u"yes"_s);
    // Closed before the dialog opens and reads the same key.
    reg.CloseKey();
    // Not empty, because the dialog does not accept an empty search text and Execute would then
    // return false.
    QString text = u"x"_s;
    TSearchOptions options;
    ASSERT_TRUE(RunSearch(
        [](QDialog& D) {
            auto& f = As<TfrmEditSearch>(D);
            EXPECT_FALSE(f.chkMatchCase->isChecked());
            // The boxes are stored as "1" and "0"; any other string, such as "yes" here, has to
            // read as off, like a value of the wrong type.
            EXPECT_FALSE(f.chkWholeWord->isChecked());
            f.btnFindNext->click();
        },
        text, options));
}

TEST_F(SearchDialog, EmptyTextOrCancelLeavesTheArguments) {
    QString text;
    TSearchOptions options = sfrWholeWord;
    // Whether the button closes the dialog or leaves it to the driver to cancel, an empty text
    // must count as not accepted.
    EXPECT_FALSE(RunSearch(FindNext(QString()), text, options));
    EXPECT_TRUE(text.isEmpty());
    text = u"keep"_s;
    EXPECT_FALSE(RunSearch([](QDialog& D) { As<TfrmEditSearch>(D).btnCancel->click(); }, text, options));
    EXPECT_EQ(text, u"keep"_s);
    // Checked after both runs: neither the refused text nor Cancel may touch the options passed
    // in.
    EXPECT_EQ(options, TSearchOptions(sfrWholeWord));
}

TEST_F(SearchDialog, StoredPositionPulledInsideAndWrittenBack) {
    TkxRegIniView ini(Root);
    // Far outside the screen, so the dialog has to correct the position on opening.
    ini.WriteInteger(u"EDITOR\\SEARCH"_s, u"Left"_s, 5000);
    ini.WriteInteger(u"EDITOR\\SEARCH"_s, u"Top"_s, 5000);
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint seen;
    QString text;
    TSearchOptions options;
    RunSearch(
        [&](QDialog& D) {
            seen = D.pos();
            // QRect::right() and bottom() are the last pixel inside, hence the + 1. On a desktop
            // 1920 wide starting at 0, a dialog 400 wide ends up at 1919 + 1 - 400 - 32 = 1488.
            EXPECT_EQ(seen, QPoint(desk.right() + 1 - D.width() - 32, desk.bottom() + 1 - D.height() - 32));
            D.reject();
        },
        text, options);
    // The corrected position replaces the stored 5000, even though the dialog was cancelled.
    EXPECT_EQ(StoredString(u"\\EDITOR\\SEARCH"_s, u"Left"_s), QString::number(seen.x()));
    EXPECT_EQ(StoredString(u"\\EDITOR\\SEARCH"_s, u"Top"_s), QString::number(seen.y()));
}

TEST_F(SearchDialog, ReplaceDialogOwnOptionsAndButtons) {
    struct TCase {
        const char* Button;
        TSearchOptions Expected;
    };
    // Each row lists the complete options after its button. sfrReplaceConfirm is in each of them
    // although neither the start value nor the step sets it.
    const TCase cases[] = {
        {"btnReplace", sfrReplace | sfrReplaceConfirm | sfrDown | sfrWholeWord},
        {"btnAllReplace", sfrReplaceAll | sfrReplaceConfirm | sfrDown | sfrWholeWord},
        {"btnFindNext", sfrDown | sfrReplaceConfirm | sfrWholeWord},
        {"btnFindPrev", sfrReplaceConfirm | sfrWholeWord},
    };
    for (const TCase& c : cases) {
        TDialogDriver driver({[&](QDialog& D) {
            auto& f = As<TfrmEditReplace>(D);
            f.cmbSearch->setEditText(u"a"_s);
            f.cmbReplace->setEditText(u"b"_s);
            f.chkWholeWord->setChecked(true);
            f.chkResearch->setChecked(true);
            // Finds the button by its object name, which lets one step serve the whole table.
            f.findChild<QPushButton*>(QString::fromLatin1(c.Button))->click();
        }});
        QString search, replace;
        // Starts with the direction and both replace bits on, so a button has to clear those that
        // are not its own: btnFindPrev must leave none of the three.
        TSearchOptions options = sfrDown | sfrReplace | sfrReplaceAll;
        bool notFind = false, research = false;
        ASSERT_TRUE(TfrmEditReplace::Execute(search, replace, options, notFind, research)) << c.Button;
        EXPECT_EQ(options, c.Expected) << c.Button;
        EXPECT_EQ(replace, u"b"_s);
        EXPECT_TRUE(research);
    }
    EXPECT_EQ(StoredString(u"\\EDITOR\\REPLACE\\Options"_s, u"WholeWord"_s), u"1"_s);
    EXPECT_EQ(StoredString(u"\\EDITOR\\SEARCH\\Options"_s, u"WholeWord"_s), u"<none>"_s);
    EXPECT_EQ(StoredString(u"\\EDITOR\\SEARCH\\Options"_s, u"Research"_s), u"1"_s);
    EXPECT_EQ(StoredString(u"\\EDITOR\\REPLACE\\ReplaceItems"_s, u"Text"_s), u"b\r\n"_s);
    EXPECT_EQ(StoredString(u"\\EDITOR\\SEARCH\\SearchItems"_s, u"Text"_s), u"a\r\n"_s);
}

class SearchFromEditor : public SearchDialog {
protected:
    // Emptying the undo buffer makes the loaded text the state that undo returns to. The UL suffix
    // picks the numeric overload of SendScintilla, since a plain 0 could also be taken as a null
    // pointer.
    void SetText(const QString& Text) {
        E.setEolMode(QsciScintilla::EolWindows);
        E.setText(Text);
        E.SendScintilla(B::SCI_EMPTYUNDOBUFFER);
        E.SendScintilla(B::SCI_GOTOPOS, 0UL);
    }
    // Scintilla counts bytes of UTF-8; the tests compare UTF-16 indexes as in a QString.
    qsizetype Caret() { return SearchIndexFromPos(&E, E.SendScintilla(B::SCI_GETCURRENTPOS)); }
    QsciScintilla E;
    TkxSearchState S;
    TkxMsgAnswerScope Msg;
};

TEST_F(SearchFromEditor, CancelWithNothingSelectedEmptiesSearchValue) {
    SetText(u"abc abc"_s);
    S.SearchValue = u"abc"_s;
    TDialogDriver driver({[](QDialog& D) { As<TfrmEditSearch>(D).btnCancel->click(); }});
    ShowSearchDialog(&E, S);
    EXPECT_TRUE(S.SearchValue.isEmpty());
    // Even with messages switched on, a search for the emptied text answers not found without
    // showing one.
    S.NotFindMsg = true;
    EXPECT_EQ(NextSearch(&E, S), SearchNotFound);
    EXPECT_TRUE(Msg.Requests.isEmpty());
}

TEST_F(SearchFromEditor, SelectedOccurrenceOfTheLastTextMovesOn) {
    SetText(u"ab ab ab"_s);
    S.SearchValue = u"ab"_s;
    // Selects the second of the matches at 0, 3 and 6. It equals the last searched text, so the
    // search has to go on to 6 rather than find the selection again.
    E.SendScintilla(B::SCI_SETSEL, 3UL, 5L);
    {
        // The inner block ends this driver before the next one starts. Two live drivers would
        // compete for the next dialog, and this one, out of steps, could cancel it.
        TDialogDriver driver({[](QDialog& D) {
            auto& f = As<TfrmEditSearch>(D);
            EXPECT_EQ(f.cmbSearch->currentText(), u"ab"_s);
            f.btnFindNext->click();
        }});
        ShowSearchDialog(&E, S);
    }
    EXPECT_EQ(Caret(), 6);
    EXPECT_EQ(S.HitText, u"ab"_s);
    EXPECT_TRUE(S.SearchOptions & sfrDown);

    // A selection of another text is searched from its own start.
    SetText(u"xy ab xy"_s);
    E.SendScintilla(B::SCI_SETSEL, 0UL, 2L);
    TDialogDriver again({[](QDialog& D) { As<TfrmEditSearch>(D).btnFindNext->click(); }});
    ShowSearchDialog(&E, S);
    EXPECT_EQ(S.SearchValue, u"xy"_s);
    EXPECT_EQ(Caret(), 0);
}

TEST_F(SearchFromEditor, ReplaceAllFromTheDialogIsOneUndoStep) {
    SetText(u"a a a"_s);
    // The replacement contains the search text, so replaced text must not be searched again: three
    // matches give "aa aa aa", and a single undo brings back the original.
    TDialogDriver driver({[](QDialog& D) {
        auto& f = As<TfrmEditReplace>(D);
        f.cmbSearch->setEditText(u"a"_s);
        f.cmbReplace->setEditText(u"aa"_s);
        f.btnAllReplace->click();
    }});
    ShowReplaceDialog(&E, S);
    EXPECT_EQ(driver.Opened, 1);
    EXPECT_EQ(E.text(), u"aa aa aa"_s);
    E.undo();
    EXPECT_EQ(E.text(), u"a a a"_s);
}

TEST_F(SearchFromEditor, ReplaceStepsThroughTheMatches) {
    SetText(u"a b a"_s);
    auto replace = [](QDialog& D) {
        auto& f = As<TfrmEditReplace>(D);
        f.cmbSearch->setEditText(u"a"_s);
        f.cmbReplace->setEditText(u"X"_s);
        f.btnReplace->click();
    };
    // The dialog comes back after a replacement as long as another match remains, so the same step
    // is listed twice. A third opening would be cancelled by the driver but still counted in
    // Opened.
    TDialogDriver driver({replace, replace});
    ShowReplaceDialog(&E, S);
    EXPECT_EQ(driver.Opened, 2);  // no third opening: nothing is left
    EXPECT_EQ(E.text(), u"X b X"_s);
}
