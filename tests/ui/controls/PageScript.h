// Runs a script in a web page and waits for its answer, for tests.
//
// The answer lands in state shared with the callback, never in the caller's
// stack: a page that answers after the wait gave up (a busy machine), or
// answers every pending script with an empty value when it is destroyed,
// then writes into that state instead of a frame that is long gone.
#pragma once

#include <QVariant>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

namespace orbica::test {

struct PageScriptAnswer {
    bool done = false;
    QVariant value;
};

// Starts the script; the answer's state outlives the caller.
inline std::shared_ptr<PageScriptAnswer> StartPageScript(QWebEnginePage* page, const QString& code)
{
    auto answer = std::make_shared<PageScriptAnswer>();
    page->runJavaScript(code, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
    });
    return answer;
}

// The script's value, or `onTimeout` when the page gives none in time.
inline QVariant RunPageScript(QWebEnginePage* page, const QString& code, int timeoutMs = 15000,
                              const QVariant& onTimeout = QStringLiteral("timeout"))
{
    const std::shared_ptr<PageScriptAnswer> answer = StartPageScript(page, code);
    if (!QTest::qWaitFor([&answer]() { return answer->done; }, timeoutMs))
        return onTimeout;
    return answer->value;
}

} // namespace orbica::test
