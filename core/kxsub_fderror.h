#pragma once
// The data-access error filter: drops the errors of the data layer's own housekeeping that
// only say the server had already dropped what the layer cleans up, and raises every other.

#include "platform/db/fderror.h"

// True when the message text meets one of the six conditions of a droppable error: exactly
// " : ", a NUL byte refused by the server's encoding check, or a cursor the server no longer
// knows (each in the server's English and Japanese wording).
bool IsFilteredFDErrorText(const QString& text);

// A connection the server or the network ended: the one error every statement on it raises,
// naming its database in the program's language.
class EFDConnectionLost : public EFDException {
public:
    explicit EFDConnectionLost(const QString& Database);
    [[noreturn]] void Raise() const override;
};

// The filtering routine: waits 50 ms when the initiator's connection traces; drops the error
// when it comes from housekeeping and its text is filtered; raises EFDConnectionLost when the
// initiator's connection was lost, and the error itself otherwise.
void FilterRaiseFDError(QObject* initiator, const EFDException& error, TFDErrorOrigin origin);

// Installs FilterRaiseFDError as the layer's error routine; returns the routine it replaced.
TFDRaiseErrorProc InstallFDErrorFilter();
