/*
 * Shows messages, messages with check boxes and a one-value input dialog, and returns the button
 * or value the user chose. With an answer hook installed, a call packs its arguments into a
 * request and takes the hook's answer, so no window opens. Without one it first handles pending
 * events, then runs a modal window over the active one. Check states travel through the Boolean
 * pointers in the items, matched by position. The pure helpers for text cleaning, formatting,
 * button layout and number filtering are kept apart from the windows, so they can be called
 * without one.
 */
#include "core/kxsub_msg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ui/escwatch.h"
#include "platform/ui/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// The hook lives in a function-local static, built on first use, so it can be set from another
// file's static initializer. The reference lets SetMsgAnswerHook assign to it; an empty function
// tests false and means real windows.
TkxMsgAnswerHook& AnswerHook() {
    static TkxMsgAnswerHook hook;
    return hook;
}

TNumEditFactory& NumEditMaker() {
    static TNumEditFactory factory;
    return factory;
}

QString AppTitle() {
    return QApplication::applicationDisplayName();
}

// Keeps item order, because the answer's States are matched to the items by index.
QStringList Captions(const TkxCheckItems& Checks) {
    QStringList result;
    for (const TkxCheckItem& item : Checks) result << item.Text;
    return result;
}

// Stops at the shorter list: with three items and States {true}, only the first Boolean changes.
// Items with a null pointer are skipped.
void WriteStates(const TkxCheckItems& Checks, const QList<bool>& States) {
    for (qsizetype i = 0; i < Checks.size() && i < States.size(); ++i)
        if (Checks[i].Checked) *Checks[i].Checked = States[i];
}

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits, since two large ints would overflow. C++ division cuts
    // toward zero, so the half must carry the sign of the product: 50 * 7 / 4 gives (350 + 2) / 4
    // = 88, and -50 gives -88. The divisor must be positive.
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

QString ButtonText(int Id) {
    // IDOK and unknown ids keep "OK".
    const char* text = "OK";
    switch (Id) {
        case IDCANCEL:
            text = "Cancel";
            break;
        case IDABORT:
            text = "Abort";
            break;
        case IDRETRY:
            text = "Retry";
            break;
        case IDIGNORE:
            text = "Ignore";
            break;
        case IDYES:
            text = "&Yes";
            break;
        case IDNO:
            text = "&No";
            break;
        default:
            break;
    }
    // Looks the caption up in the context Qt uses for its own standard buttons, so a loaded Qt
    // translation applies. The source text is the lookup key, "&" included: changing "&Yes" to
    // "Yes" would lose its translation.
    return QCoreApplication::translate("QPlatformTheme", text);
}

// Object names stay the same in each language, unlike the captions, so a button can be found by
// name whatever translation is loaded.
QString ButtonName(int Id) {
    switch (Id) {
        case IDCANCEL:
            return u"Cancel"_s;
        case IDABORT:
            return u"Abort"_s;
        case IDRETRY:
            return u"Retry"_s;
        case IDIGNORE:
            return u"Ignore"_s;
        case IDYES:
            return u"Yes"_s;
        case IDNO:
            return u"No"_s;
        default:
            return u"OK"_s;
    }
}

QStyle::StandardPixmap IconPixmap(QMessageBox::Icon Icon) {
    switch (Icon) {
        case QMessageBox::Critical:
            return QStyle::SP_MessageBoxCritical;
        case QMessageBox::Question:
            return QStyle::SP_MessageBoxQuestion;
        case QMessageBox::Warning:
            return QStyle::SP_MessageBoxWarning;
        default:
            return QStyle::SP_MessageBoxInformation;
    }
}

// Rewrites the edit's text through the number filter on every change.
void AttachNumberFilter(QLineEdit* Edit, bool AllowMinus) {
    // setText emits textChanged again, so this handler re-enters itself once. Filtering filtered
    // text changes nothing, which ends the recursion: "1a" is set to "1", and the second pass
    // finds them equal. Any change to the filter must keep that property.
    QObject::connect(Edit, &QLineEdit::textChanged, Edit, [Edit, AllowMinus](const QString& text) {
        const QString filtered = FilterNumberText(text, AllowMinus);
        if (filtered != text) Edit->setText(filtered);
    });
}

}  // namespace

QString CleanMsgText(const QString& Text) {
    QString result = Text;
    // The prefix goes first, wherever it stands in the text; a message that held nothing but the
    // prefix and ": " is then recognised by the comparison below.
    result.remove(u"[FireDAC][Phys][PG][libpq] "_s);
    if (result == u": "_s) result = u"ERROR: SQL構文エラー"_s;
    return result;
}

QString FormatMsg(const QString& Fmt, const QVariantList& Args) {
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < Fmt.size(); ++i) {
        const QChar c = Fmt[i];
        // A "%" as the last character has no directive after it and is copied as it is.
        if (c != u'%' || i + 1 >= Fmt.size()) {
            result += c;
            continue;
        }
        qsizetype j = i + 1;
        if (Fmt[j] == u'%') {
            result += u'%';
            i = j;
            continue;
        }
        // -1 means no precision was given. "%.d" yields 0, which pads nothing, so it prints like
        // "%d".
        int precision = -1;
        if (Fmt[j] == u'.') {
            ++j;
            precision = 0;
            while (j < Fmt.size() && Fmt[j].isDigit()) precision = precision * 10 + Fmt[j++].digitValue();
        }
        if (j >= Fmt.size() || (Fmt[j] != u's' && Fmt[j] != u'd')) {
            // Not a directive the program uses: kept as written.
            result += c;
            // Only the "%" has been copied and i has not moved, so the following characters pass
            // through the loop as ordinary text: "%.5x" comes out unchanged. No argument is used
            // up.
            continue;
        }
        // When the arguments run out, an invalid QVariant stands in: "%s" then gives nothing and
        // "%d" gives 0. Surplus arguments are ignored.
        const QVariant arg = next < Args.size() ? Args[next] : QVariant();
        ++next;
        if (Fmt[j] == u's') {
            result += arg.toString();
        } else {
            const qlonglong v = arg.toLongLong();
            QString digits = QString::number(v < 0 ? -v : v);
            // Precision counts digits without the sign, so zeros are added before the minus:
            // "%.5d" with -42 pads "42" to "00042" and returns "-00042".
            if (precision > digits.size()) digits = QString(precision - digits.size(), u'0') + digits;
            result += (v < 0 ? u"-"_s : QString()) + digits;
        }
        // Moves to the directive's last character; the loop's own increment then steps past it.
        i = j;
    }
    return result;
}

TkxMsgChecksLayout MsgChecksLayout(unsigned Flags) {
    TkxMsgChecksLayout layout;
    // The types are numbers, not independent bits, so several tests can match. With the Windows
    // values, type 5 matches MB_OKCANCEL (1), MB_YESNO (4) and MB_RETRYCANCEL (5); the tests must
    // stay in this order for the last one to win.
    const unsigned group = Flags & MB_TYPEMASK;
    QList<int> wanted{IDOK};
    // Tested bit by bit, a later match overriding an earlier one.
    if ((group & MB_OKCANCEL) == MB_OKCANCEL) wanted = {IDOK, IDCANCEL};
    if ((group & MB_ABORTRETRYIGNORE) == MB_ABORTRETRYIGNORE) wanted = {IDABORT, IDRETRY, IDIGNORE};
    if ((group & MB_YESNOCANCEL) == MB_YESNOCANCEL) wanted = {IDYES, IDNO, IDCANCEL};
    if ((group & MB_YESNO) == MB_YESNO) wanted = {IDYES, IDNO};
    if ((group & MB_RETRYCANCEL) == MB_RETRYCANCEL) wanted = {IDRETRY, IDCANCEL};
    // Creation order is fixed and need not follow the order in wanted: Retry/Cancel becomes
    // {IDCANCEL, IDRETRY}. DefaultIndex counts in this order.
    for (int id : {IDYES, IDNO, IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE})
        if (wanted.contains(id)) layout.Buttons << id;

    switch (Flags & MB_ICONMASK) {
        case MB_ICONERROR:
            layout.Icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            layout.Icon = QMessageBox::Question;
            break;
        case MB_ICONWARNING:
            layout.Icon = QMessageBox::Warning;
            break;
        default:
            layout.Icon = QMessageBox::Information;
            break;
    }

    // Moves the default-button bits down to an index: MB_DEFBUTTON2 gives 1, MB_DEFBUTTON3 gives
    // 2. MB_DEFBUTTON1 is 0 and cannot be told from no flag, so it takes the other branch.
    const unsigned named = (Flags & MB_DEFBUTTON4) >> 8;
    if (named != 0) {
        layout.DefaultNamed = true;
        // A flag beyond the last button leaves no default: MB_DEFBUTTON3 with Yes/No has index 2
        // but only two buttons, so -1.
        layout.DefaultIndex = static_cast<int>(named) < layout.Buttons.size() ? static_cast<int>(named) : -1;
    } else {
        // Each button set above holds OK, Yes or Retry, so this search ends with a valid index.
        // For Retry/Cancel it finds Retry at index 1.
        for (int id : {IDOK, IDYES, IDRETRY}) {
            layout.DefaultIndex = static_cast<int>(layout.Buttons.indexOf(id));
            if (layout.DefaultIndex >= 0) break;
        }
    }
    return layout;
}

QString FilterNumberText(const QString& Text, bool AllowMinus) {
    QString result;
    bool dotSeen = false;
    // Runs from the end so that the last dot is the one kept: "1.2.3-" with AllowMinus becomes
    // "12.3", then "-12.3".
    for (qsizetype i = Text.size() - 1; i >= 0; --i) {
        const QChar c = Text[i];
        // The explicit range accepts ASCII digits only; QChar::isDigit would also let full-width
        // digits through.
        if (c >= u'0' && c <= u'9') {
            result.prepend(c);
        } else if (c == u'.' && !dotSeen) {
            dotSeen = true;
            result.prepend(c);
        }
    }
    // Looks at the unfiltered text, since the loop drops minus signs. A lone "-" survives, so the
    // user can type the sign first.
    if (AllowMinus && Text.contains(u'-')) result.prepend(u'-');
    return result;
}

int ShowMsg(const QString& Text, unsigned Flags) {
    const QString text = CleanMsgText(Text);
    if (AnswerHook()) {
        TkxMsgRequest request;
        request.Kind = TkxMsgKind::Msg;
        request.Text = text;
        request.Caption = AppTitle();
        request.Flags = Flags;
        return AnswerHook()(request).Button;
    }
    // Handlers run here may change which window is active, so the parent is read afterwards.
    QCoreApplication::processEvents();
    return ShowMessageBox(text, Flags, AppTitle(), QApplication::activeWindow());
}

// Cleaning happens after formatting, so a driver prefix inside an argument is removed too.
int ShowMsgFmt(const QString& Fmt, const QVariantList& Args, unsigned Flags) {
    return ShowMsg(FormatMsg(Fmt, Args), Flags);
}

int ShowMsgChecks(const QString& Text, unsigned Flags, const TkxCheckItems& Checks) {
    const QString text = CleanMsgText(Text);
    int result = 0;
    if (AnswerHook()) {
        TkxMsgRequest request;
        request.Kind = TkxMsgKind::Checks;
        request.Text = text;
        request.Caption = AppTitle();
        request.Flags = Flags;
        request.CheckCaptions = Captions(Checks);
        const TkxMsgAnswer answer = AnswerHook()(request);
        WriteStates(Checks, answer.States);
        // The hook's button passes the same range check at the end as a real one.
        result = answer.Button;
    } else {
        QCoreApplication::processEvents();
        const TkxMsgChecksLayout layout = MsgChecksLayout(Flags);

        QDialog dlg(QApplication::activeWindow());
        dlg.setWindowTitle(AppTitle());
        dlg.setProperty("kxIcon", static_cast<int>(layout.Icon));

        auto* image = new QLabel(&dlg);
        image->setObjectName(u"Image"_s);
        const int iconSize = dlg.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dlg);
        image->setPixmap(dlg.style()->standardIcon(IconPixmap(layout.Icon), nullptr, &dlg).pixmap(iconSize));
        image->setAlignment(Qt::AlignTop);

        auto* message = new QLabel(text, &dlg);
        message->setObjectName(u"Message"_s);
        // Without this QLabel guesses the format, and a message containing tags would be rendered
        // as rich text.
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);

        QList<QPushButton*> buttons;
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addStretch();
        for (int id : layout.Buttons) {
            auto* button = new QPushButton(ButtonText(id), &dlg);
            button->setObjectName(ButtonName(id));
            // The button id becomes the result of exec.
            QObject::connect(button, &QPushButton::clicked, &dlg, [&dlg, id] { dlg.done(id); });
            buttonRow->addWidget(button);
            buttons << button;
        }
        buttonRow->addStretch();

        // Boxes under the text, in item order.
        QList<QCheckBox*> boxes;
        auto* textColumn = new QVBoxLayout;
        textColumn->addWidget(message);
        for (qsizetype i = 0; i < Checks.size(); ++i) {
            auto* box = new QCheckBox(Checks[i].Text, &dlg);
            // The index in the name is how the state is found again after exec.
            box->setObjectName(u"Check"_s + QString::number(i));
            // An item without a Boolean starts unticked, and its final state is dropped.
            box->setChecked(Checks[i].Checked && *Checks[i].Checked);
            textColumn->addWidget(box);
            boxes << box;
        }
        textColumn->addStretch();

        auto* top = new QHBoxLayout;
        top->addWidget(image);
        top->addLayout(textColumn, 1);
        auto* outer = new QVBoxLayout(&dlg);
        outer->addLayout(top);
        outer->addLayout(buttonRow);
        outer->setSizeConstraint(QLayout::SetFixedSize);

        // Default and tab order: a named default comes first, the buttons before it go last.
        qsizetype firstAfter = 0;
        // With Yes, No, Cancel, one box and MB_DEFBUTTON2, firstAfter is 1 and the chain is No,
        // Cancel, box, Yes. A named default that does not exist puts the boxes before all buttons;
        // with none named, the buttons lead and the boxes follow.
        if (layout.DefaultNamed) firstAfter = layout.DefaultIndex >= 0 ? layout.DefaultIndex : buttons.size();
        QList<QWidget*> chain;
        for (qsizetype i = firstAfter; i < buttons.size(); ++i) chain << buttons[i];
        for (QCheckBox* box : boxes) chain << box;
        for (qsizetype i = 0; i < firstAfter; ++i) chain << buttons[i];
        // Each call places one widget after its predecessor, so the pairs must be linked from
        // front to back.
        for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);

        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const bool isDefault = i == layout.DefaultIndex;
            buttons[i]->setDefault(isDefault);
            // Buttons in a QDialog are auto-default from the start, so Enter would still press one
            // unless this is switched off.
            if (layout.DefaultIndex < 0) buttons[i]->setAutoDefault(false);
        }
        if (layout.DefaultIndex >= 0)
            buttons[layout.DefaultIndex]->setFocus();
        else if (!chain.isEmpty())
            chain.front()->setFocus();

        dlg.setWindowModality(Qt::ApplicationModal);
        TkxInputAllowed allowInput;
        result = dlg.exec();
        // Runs however the dialog was closed, Escape included.
        for (qsizetype i = 0; i < Checks.size(); ++i) {
            auto* box = dlg.findChild<QCheckBox*>(u"Check"_s + QString::number(i));
            if (box && Checks[i].Checked) *Checks[i].Checked = box->isChecked();
        }
    }
    // Escape or closing the window makes exec return 0, which is outside the ids 1 to 7 and
    // becomes 8.
    return result >= IDOK && result <= IDNO ? result : 8;
}

// An empty factory, or one that returns null, makes InputDialog fall back to a plain edit with the
// number filter.
void SetNumEditFactory(TNumEditFactory Factory) {
    NumEditMaker() = std::move(Factory);
}

bool InputDialog(const QString& Caption, const QString& Prompt, QString& Value, const TkxCheckItems& Checks,
                 unsigned Mode) {
    if (AnswerHook()) {
        TkxMsgRequest request;
        request.Kind = TkxMsgKind::Input;
        request.Text = Prompt;
        request.Caption = Caption;
        request.Flags = Mode;
        request.Value = Value;
        request.CheckCaptions = Captions(Checks);
        const TkxMsgAnswer answer = AnswerHook()(request);
        // Leaves before Value or a check state is touched, as Cancel does in the real dialog.
        if (answer.Button != IDOK) return false;
        Value = answer.Value;
        WriteStates(Checks, answer.States);
        return true;
    }
    QCoreApplication::processEvents();

    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(Caption);
    const QFontMetrics metrics(dlg.font());
    // Average letter width and font height serve as base units: horizontal sizes are quarters of
    // cx, vertical ones eighths of cy. With cx = 7 the client width is 180 * 7 / 4 = 315 pixels.
    const int cx = metrics.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s) / 52;
    const int cy = metrics.height();
    const int clientWidth = MulDiv(180, cx, 4);

    auto* prompt = new QLabel(Prompt, &dlg);
    prompt->setObjectName(u"Prompt"_s);
    prompt->setWordWrap(true);
    // A short prompt keeps its own width; a longer one wraps at this limit, and its height at that
    // width pushes the edit down.
    const int promptWidth = qMin(prompt->sizeHint().width(), MulDiv(164, cx, 4));
    prompt->setGeometry(MulDiv(8, cx, 4), MulDiv(8, cy, 8), promptWidth,
                        prompt->heightForWidth(promptWidth) > 0 ? prompt->heightForWidth(promptWidth)
                                                                : prompt->sizeHint().height());

    QLineEdit* edit = nullptr;
    // Only the low byte selects the numeric edit: 0x0001 is unsigned, 0x0101 allows a minus, and
    // 0x0100 gives a plain text edit.
    if ((Mode & 0x00FF) != 0) {
        const bool allowMinus = (Mode & 0xFF00) != 0;
        if (NumEditMaker()) edit = NumEditMaker()(&dlg, allowMinus);
        if (!edit) {
            edit = new QLineEdit(&dlg);
            AttachNumberFilter(edit, allowMinus);
        }
        // Sign and dot count toward the nine characters; nine digits still fit a 32-bit int.
        edit->setMaxLength(9);
    } else {
        edit = new QLineEdit(&dlg);
        edit->setMaxLength(255);
    }
    edit->setObjectName(u"Edit"_s);
    edit->setGeometry(prompt->x(), prompt->y() + prompt->height() + 5, MulDiv(164, cx, 4), 20);
    // Set after the length limit and the filter, so the initial value obeys both.
    edit->setText(Value);
    edit->selectAll();

    int y = edit->y() + edit->height() + 2;
    for (qsizetype i = 0; i < Checks.size(); ++i) {
        auto* box = new QCheckBox(Checks[i].Text, &dlg);
        box->setObjectName(u"Check"_s + QString::number(i));
        box->setChecked(Checks[i].Checked && *Checks[i].Checked);
        const int h = box->sizeHint().height();
        box->setGeometry(edit->x(), y, qMax(clientWidth - edit->x(), box->sizeHint().width()), h);
        y += h;
    }
    // Under check boxes the gap to the buttons shrinks from 14 to 5 pixels.
    if (!Checks.isEmpty()) y -= 9;

    const int buttonWidth = MulDiv(50, cx, 4);
    const int buttonHeight = MulDiv(14, cy, 8);
    auto* ok = new QPushButton(u"OK"_s, &dlg);
    ok->setObjectName(u"btnOk"_s);
    ok->setGeometry(MulDiv(38, cx, 4), y + 14, buttonWidth, buttonHeight);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    auto* cancel = new QPushButton(u"キャンセル"_s, &dlg);
    cancel->setObjectName(u"btnCancel"_s);
    cancel->setGeometry(MulDiv(92, cx, 4), y + 14, buttonWidth, buttonHeight);
    // Keeps OK the default even while Cancel has the focus, so Enter means OK there too.
    cancel->setAutoDefault(false);
    // QDialog answers Escape with reject, which is what Cancel does.
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);

    // Needs the final button position, so it comes after all placement.
    dlg.setFixedSize(clientWidth, cancel->y() + cancel->height() + 13);
    edit->setFocus();

    TkxInputAllowed allowInput;
    if (dlg.exec() != QDialog::Accepted) return false;
    // The text is returned as typed; a numeric edit may be empty or hold just "-" or ".", which
    // the caller has to expect.
    Value = edit->text();
    for (qsizetype i = 0; i < Checks.size(); ++i) {
        auto* box = dlg.findChild<QCheckBox*>(u"Check"_s + QString::number(i));
        if (box && Checks[i].Checked) *Checks[i].Checked = box->isChecked();
    }
    return true;
}

void SetMsgAnswerHook(TkxMsgAnswerHook Hook) {
    AnswerHook() = std::move(Hook);
}

// The parameter hides the member, hence "this->" in the hook. The member is read at each request,
// so a test can change Answer between two calls. The hook keeps a pointer to this object, which
// therefore must not be copied.
TkxMsgAnswerScope::TkxMsgAnswerScope(TkxMsgAnswer Answer) : Answer(std::move(Answer)) {
    SetMsgAnswerHook([this](const TkxMsgRequest& request) {
        Requests << request;
        return this->Answer;
    });
}

// Leaves an empty hook, not the one set before, so scopes are not meant to be nested.
TkxMsgAnswerScope::~TkxMsgAnswerScope() {
    SetMsgAnswerHook({});
}
