#pragma once
// TfrmSample: the read-only viewer of a sample SQL file for the kind of object being written.
// It stays on top of its opener, which owns it (one viewer per opening window), and lives as
// long as that window. The sample files sit in GlobalDataDir + "sample/"; InstallSampleFiles
// puts the program's own there at start.

#include <QPointer>
#include <QString>
#include <QWidget>

class QToolBar;
class QToolButton;
class TfrmSource;
class TkxMemo;

class TfrmSample : public QWidget {
    Q_OBJECT
public:
    // Shows the sample of ObjectType (51 to 55) for the source window AOwner, reusing its
    // viewer; the file is read again on every call. A missing file shows its warning and hides
    // the viewer. Returns 1 when the sample is shown.
    static int ShowWindow(TfrmSource* AOwner, int ObjectType);
    // The same for the aggregate window (kind 128), which keeps its viewer in Slot.
    static int ShowWindowAgr(QWidget* AOwner, QPointer<TfrmSample>& Slot, int ObjectType);
    // The file of a kind; empty for a kind without one.
    static QString SampleFile(int ObjectType);

    ~TfrmSample() override;

    void LoadPlacement();
    void SavePlacement() const;

    QWidget* pnlSample;
    QToolBar* tolCmd;
    QToolButton* btnExit;
    TkxMemo* txtSample;

private:
    explicit TfrmSample(QWidget* AOwner);
    static int ShowFor(QWidget* AOwner, QPointer<TfrmSample>& Slot, int ObjectType, bool Aggregate);
};

// Copies each sample file of the folder From missing in To (created when missing); never
// overwrites. Returns the number copied.
int InstallSampleFiles(const QString& From, const QString& To);
// The program's own sample files (a resource folder).
QString BuiltinSampleFolder();
