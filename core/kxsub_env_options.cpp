// The forms of the environment helpers that read GlobalOption.

#include "core/kxsub_env.h"
#include "core/kxsub_options.h"

// The overloads here read the option at the time of the call, so a changed setting takes effect
// with the next call.
const TEncoding* GetFileEncoding() {
    return GetFileEncoding(GlobalOption.Encoding);
}

QString EncodeByFileEncoding(const QString& S) {
    return EncodeByFileEncoding(S, GlobalOption.Encoding);
}

QString ApplyNameCase(const QString& S) {
    return ApplyNameCase(S, GlobalOption.UseLowerName);
}

QString GetMinDateTimeLiteral() {
    return GetMinDateTimeLiteral(GlobalOption.DateFormat);
}
