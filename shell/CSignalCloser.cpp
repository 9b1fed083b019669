#include "shell/CSignalCloser.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orbica::shell {

namespace {

int g_signalPipe[2] = {-1, -1}; // written by the handler, read on the UI thread

void OnSignal(int signalNumber)
{
    unsigned char byte = static_cast<unsigned char>(signalNumber);
    ssize_t ignored = ::write(g_signalPipe[0], &byte, 1);
    (void)ignored;
}

} // namespace

CSignalCloser::CSignalCloser(QObject* parent) : QObject(parent) {}

CSignalCloser::~CSignalCloser()
{
    if (g_signalPipe[0] >= 0) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
}

bool CSignalCloser::Install()
{
    if (g_signalPipe[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return false;
    m_notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CSignalCloser::OnReadable);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

void CSignalCloser::OnReadable()
{
    unsigned char byte = 0;
    while (::read(g_signalPipe[1], &byte, 1) == 1)
        emit closeRequested(byte);
}

} // namespace orbica::shell
