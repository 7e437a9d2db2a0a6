#pragma once
// EXlsxError: the one failure of the workbook layer. Opening and saving name the file and the
// reason; every other refusal says what was refused.

#include <QString>

#include "platform/exception.h"

class EXlsxError : public EKxException {
public:
    enum TKind { xeOpen, xeSave, xeOperation };

    // xeOpen, xeSave: "…開けませんでした。" or "…保存できませんでした。", CR LF, file, CR LF, reason.
    EXlsxError(TKind Kind, const QString& FileName, const QString& Reason);
    // xeOperation: "ワークブックの操作に失敗しました。", CR LF, what.
    explicit EXlsxError(const QString& What);

    TKind Kind() const { return FKind; }
    QString FileName() const { return FFileName; }
    QString Reason() const { return FReason; }

private:
    TKind FKind;
    QString FFileName;
    QString FReason;
};
