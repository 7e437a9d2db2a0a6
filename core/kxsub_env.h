#pragma once
// Questions about the machine and the user's choices: the file encoding, the PostgreSQL
// installation folder, network reachability, a web file's date and size, the colour dialog,
// where a window appears, the operating system's names, name case and the date literal.
//
// The routines that depend on an option read GlobalOption; each has a form that takes the
// option's value instead. The operating-system texts are pure functions of a version record;
// their short forms read GlobalOSVersionInfo.

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

class QWidget;
class TEncoding;
class TRegStore;
struct TOSVersionInfo;

// ---- Encodings

// The shared encoding object of option Encoding; only its lowest byte counts: 1 UTF-7,
// 2 UTF-8, 3 UTF-16LE, 4 UTF-16BE, anything else CP932. Never freed by the caller.
const TEncoding* GetFileEncoding(int Encoding);
const TEncoding* GetFileEncoding();  // by GlobalOption.Encoding

// S after a round trip through the bytes of the file encoding: characters that the encoding
// cannot hold come back as "?".
QString EncodeByFileEncoding(const QString& S, int Encoding);
QString EncodeByFileEncoding(const QString& S);  // by GlobalOption.Encoding

// ---- Machine

// Fills GlobalPgInstallDir from HKEY_LOCAL_MACHINE when it is still empty: the Location of
// \SOFTWARE\PostgreSQL Global Development Group\PostgreSQL (when \SOFTWARE\PostgreSQL exists),
// else the Base Directory of the last subkey of \SOFTWARE\PostgreSQL\Installations. Reads
// nothing when the folder is already set. MachineStore defaults to the process's own.
void GetPgInstallDir(TRegStore* MachineStore = nullptr);

// Whether the system reports a network connection; true when it cannot tell.
bool IsInternetConnected();

// The date-time that stands for "none" in the store's date-time form (the stored 0.0:
// 1899-12-30 00:00 local).
QDateTime ZeroDateTime();

// T, a UTC time, as local time; ZeroDateTime() when T is not valid.
QDateTime UtcSystemTimeToLocal(const QDateTime& T);

struct TUrlFileInfo {
    QDateTime LastModified = ZeroDateTime();  // local time
    qint64 Size = 0;                          // bytes
};

// The Last-Modified and Content-Length headers of Url: a GET whose body is never read,
// through the system's proxy settings, waited for in a local event loop (painting and timers
// go on) for at most TimeoutMs. Any missing header or failure gives ZeroDateTime() and 0.
void GetUrlFileInfo(const QString& Url, TUrlFileInfo& Info, int TimeoutMs = 5000);

// ---- Colour dialog

// Shows the colour dialog with the user's custom colours from <K>\COLORS (Color_A..Color_P,
// each "Color<letter>=" and six hex digits of 0x00BBGGRR; black when unreadable) and writes
// all 16 back, also when the user cancels. Color is 0x00BBGGRR; it changes only when the user
// confirms. Store defaults to the process's user store.
bool SelectColor(QWidget* Owner, quint32& Color, TRegStore* Store = nullptr);

// ---- Window placement

// Where a form of FormSize goes (its top-left corner) for a saved position (Top, Left).
// The saved position is kept when it is not (-1, -1) and lies inside Desktop (the union of
// all screens; right and bottom edges included). Otherwise the form is centred: over
// MainWindow when given, else (for the main window itself, or when there is none) on a
// desktop-sized area measured from (0, 0).
QPoint PlaceFormPos(const QRect& Desktop, const std::optional<QRect>& MainWindow, const QSize& FormSize,
                    int Top, int Left);

// Moves Form by PlaceFormPos, with the union of the screens, the main window's frame
// (GlobalMainWindow->Form(), unless Form is that window) and Form's frame size.
void PlaceForm(QWidget* Form, int Top, int Left);

// A dialog's placement under GUI-style settings key SubKey (Left, Top, Width, Height): loading
// sizes and places it by PlaceForm, centred when the key is missing; saving writes the four
// values whatever the window state, and raises when the key cannot be written.
void LoadFormPlacement(QWidget* Form, const QString& SubKey);
void SaveFormPlacement(const QWidget* Form, const QString& SubKey);

// ---- Operating system texts

bool IsServerOS(const TOSVersionInfo& V);
// The product name for Windows version 10 (by build and edition); Name is left as it is
// when V is not a Windows record.
void GetWindows10Name(const TOSVersionInfo& V, QString& Name);
// The product name of the running Windows; elsewhere the system's pretty product name;
// Default when neither is known.
QString GetWindowsName(const TOSVersionInfo& V, const QString& Default);
// Kind 0: bitness ("32ビット", "64ビット"); kind 5: "Windows" on Windows. Text is left as it is
// in any other case.
void GetPlatformText(const TOSVersionInfo& V, int Kind, QString& Text);
// Kind 1 build, 2 major, 3 minor, 4 GetWindowsName(V, "Unknown"), 6 "spMajor.spMinor",
// 7 spMajor, 8 spMinor, 9 "major.minor.build". Text is left as it is for other kinds.
void GetOSVersionText(const TOSVersionInfo& V, int Kind, QString& Text);
// Kinds 0 and 5 from GetPlatformText, others from GetOSVersionText; Default when those leave
// the text alone.
QString GetOSInfoText(const TOSVersionInfo& V, int Kind, const QString& Default);

// The same, on GlobalOSVersionInfo.
bool IsServerOS();
QString GetWindowsName(const QString& Default);
QString GetOSInfoText(int Kind, const QString& Default);

// ---- Option-dependent texts

// S lower-cased by the locale's rules unless upper-case names are allowed.
QString ApplyNameCase(const QString& S, bool UseLowerName);
QString ApplyNameCase(const QString& S);  // by GlobalOption.UseLowerName

// 2000-01-01 00:00:00 written in DateFormat (compared exactly; unknown forms give yyyy/MM/dd).
QString GetMinDateTimeLiteral(const QString& DateFormat);
QString GetMinDateTimeLiteral();  // by GlobalOption.DateFormat
