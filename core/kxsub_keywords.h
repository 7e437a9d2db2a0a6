#pragma once
// The built-in list of SQL key words.

#include <QStringList>

// Appends the 403 built-in key words to List, in their fixed order; nothing is removed or sorted.
void FillKeywords(QStringList& List);
