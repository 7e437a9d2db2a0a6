/*
 * Builds the text shown for a failed workbook action and passes it to the base exception, keeping
 * kind, file name and reason as separate fields.
 */
#include "platform/xlsx/xlsxerror.h"

#include <QDir>

namespace {

QString ErrorText(EXlsxError::TKind Kind, const QString& FileName, const QString& Reason) {
    const QString head = Kind == EXlsxError::xeOpen ? u"ワークブックを開けませんでした。"_qs
                                                    : u"ワークブックを保存できませんでした。"_qs;
    // Only the message shows native separators; FileName() returns the name as passed in.
    return head + u"\r\n"_qs + QDir::toNativeSeparators(FileName) + u"\r\n"_qs + Reason;
}

}  // namespace

EXlsxError::EXlsxError(TKind Kind, const QString& FileName, const QString& Reason)
    : EKxException(ErrorText(Kind, FileName, Reason)), FKind(Kind), FFileName(FileName), FReason(Reason) {}

EXlsxError::EXlsxError(const QString& What)
    : EKxException(u"ワークブックの操作に失敗しました。\r\n"_qs + What), FKind(xeOperation), FReason(What) {}
