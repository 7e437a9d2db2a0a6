#pragma once
// Root keys, access masks and value types of the settings store.

#include <QtGlobal>

using HKEY = quint32;

inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr quint32 KEY_QUERY_VALUE = 0x0001u;
inline constexpr quint32 KEY_SET_VALUE = 0x0002u;
inline constexpr quint32 KEY_CREATE_SUB_KEY = 0x0004u;
inline constexpr quint32 KEY_ENUMERATE_SUB_KEYS = 0x0008u;
inline constexpr quint32 KEY_READ = 0x20019u;
inline constexpr quint32 KEY_WRITE = 0x20006u;
inline constexpr quint32 KEY_ALL_ACCESS = 0xF003Fu;

// rdString is REG_SZ, rdExpandString REG_EXPAND_SZ, rdInteger REG_DWORD, rdBinary REG_BINARY.
enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };
