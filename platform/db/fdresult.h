#pragma once
// Ownership of one libpq result.

#include <memory>

struct pg_result;

struct TFDResultDeleter {
    void operator()(pg_result* result) const;
};
using TFDResultPtr = std::unique_ptr<pg_result, TFDResultDeleter>;
