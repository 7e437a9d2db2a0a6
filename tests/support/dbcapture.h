#pragma once
// Test helpers over the data layer: capturing the statements sent, and setting
// commit-on-every-post for a scope.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/db/dataset.h"
#include "platform/db/fdconnection.h"

namespace kxtest {

// Captures every statement sent while it lives.
class TStatementCapture {
public:
    struct TSent {
        QString Text;
        std::vector<std::optional<QByteArray>> Values;
    };
    TStatementCapture()
        : m_old(SetFDStatementHook(
              [this](const QByteArray& text, const std::vector<std::optional<QByteArray>>& v) {
                  Sent.push_back({QString::fromUtf8(text), v});
              })) {}
    ~TStatementCapture() { SetFDStatementHook(m_old); }
    TStatementCapture(const TStatementCapture&) = delete;
    TStatementCapture& operator=(const TStatementCapture&) = delete;

    // The sent statements that start with one of these words.
    std::vector<TSent> Starting(const QStringList& words) const {
        std::vector<TSent> found;
        for (const TSent& s : Sent)
            for (const QString& w : words)
                if (s.Text.startsWith(w + u' ')) {
                    found.push_back(s);
                    break;
                }
        return found;
    }
    // The posts among them (INSERT, UPDATE, DELETE).
    std::vector<TSent> Posts() const {
        return Starting({QStringLiteral("UPDATE"), QStringLiteral("INSERT"), QStringLiteral("DELETE")});
    }
    // The texts alone, of all statements or of the posts.
    QStringList Texts() const {
        QStringList texts;
        for (const TSent& s : Sent) texts << s.Text;
        return texts;
    }
    QStringList PostTexts() const {
        QStringList texts;
        for (const TSent& s : Posts()) texts << s.Text;
        return texts;
    }
    void Clear() { Sent.clear(); }

    std::vector<TSent> Sent;

private:
    TFDStatementHook m_old;
};

// Sets commit-on-every-post for its lifetime.
class TUpdateToCommit {
public:
    explicit TUpdateToCommit(bool on) : m_old(SetFDUpdateToCommitProc([on] { return on; })) {}
    ~TUpdateToCommit() { SetFDUpdateToCommitProc(m_old); }
    TUpdateToCommit(const TUpdateToCommit&) = delete;
    TUpdateToCommit& operator=(const TUpdateToCommit&) = delete;

private:
    std::function<bool()> m_old;
};

inline std::optional<QByteArray> V(const char* text) {
    return QByteArray(text);
}

}  // namespace kxtest
