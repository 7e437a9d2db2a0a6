/*
 * Wraps the throwing Read methods of the base class: each getter passes its read as a lambda to
 * one helper, which runs it and turns a failure into the caller's default.
 */
#include "core/kxreg.h"

namespace {

template <typename T, typename Read>
T OrDefault(Read ReadValue, const T& DefaultValue) {
    try {
        return ReadValue();
    } catch (const std::exception&) {
        // Exceptions not derived from std::exception still reach the caller.
        return DefaultValue;
    }
}

}  // namespace

bool TkxRegistry::GetBool(const QString& Name, bool DefaultValue) const {
    return OrDefault([&] { return ReadBool(Name); }, DefaultValue);
}

int TkxRegistry::GetInteger(const QString& Name, int DefaultValue) const {
    return OrDefault([&] { return ReadInteger(Name); }, DefaultValue);
}

QString TkxRegistry::GetString(const QString& Name, const QString& DefaultValue) const {
    const QString value = OrDefault([&] { return ReadString(Name); }, DefaultValue);
    // A stored empty string raises nothing, so it needs this second test: "" with default "x"
    // gives "x".
    return value.isEmpty() ? DefaultValue : value;
}

double TkxRegistry::GetFloat(const QString& Name, double DefaultValue) const {
    return OrDefault([&] { return ReadFloat(Name); }, DefaultValue);
}

QDateTime TkxRegistry::GetDateTime(const QString& Name, const QDateTime& DefaultValue) const {
    return OrDefault([&] { return ReadDateTime(Name); }, DefaultValue);
}

QDateTime TkxRegistry::GetDate(const QString& Name, const QDateTime& DefaultValue) const {
    return OrDefault([&] { return ReadDate(Name); }, DefaultValue);
}

QDateTime TkxRegistry::GetTime(const QString& Name, const QDateTime& DefaultValue) const {
    return OrDefault([&] { return ReadTime(Name); }, DefaultValue);
}

qint64 TkxRegistry::GetCurrency(const QString& Name, qint64 DefaultValue) const {
    // The default is scaled like the stored amount: pass 15000 for 1.5.
    return OrDefault([&] { return ReadCurrency(Name); }, DefaultValue);
}
