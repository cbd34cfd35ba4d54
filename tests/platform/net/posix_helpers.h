// The few POSIX calls the socket tests need, kept apart from the Windows names.
#pragma once

#include <string>

namespace testposix {
// A copy of the descriptor at `min` or above (the original is closed); -1 on failure.
int MoveAbove(int fd, int min);
// Raises the soft descriptor limit towards `want`; returns the new limit.
long RaiseDescriptorLimit(long want);
std::string NodeName();
void DefaultSigPipe();
void SleepMs(int ms);
// The socket's keep-alive switch and its idle and probe-interval seconds, as
// the system holds them; false when it cannot be read.
bool KeepAliveSettings(int fd, bool& on, int& idleSeconds, int& intervalSeconds);
}  // namespace testposix

// A plain loopback peer for the client tests.
namespace testposix {
// A listening IPv4 loopback socket; port receives its port. -1 on failure.
int ListenLoopback(int backlog, int& port);
// Waits up to timeoutMs for a connection; -1 when none came.
int AcceptWithin(int listener, int timeoutMs);
bool SendAll(int fd, const void* data, int size);
// Reads what arrives within timeoutMs (at most size bytes); -1 on failure.
int ReceiveWithin(int fd, void* data, int size, int timeoutMs);
void CloseFd(int fd);
// Closes so that the other side sees a reset instead of an orderly end.
void CloseWithReset(int fd);
// Threads of this process.
int ThreadCount();
// A non-blocking connect that is left pending (for filling a backlog).
int ConnectPending(int port);
// Waits up to timeoutMs until the listener's accept queue is full, so that the
// system drops further handshakes.
bool WaitAcceptQueueFull(int listener, int timeoutMs);
// Waits up to timeoutMs until at least `count` bytes wait unread on fd.
bool WaitUnread(int fd, int count, int timeoutMs);
// Waits up to timeoutMs until the connection on fd is no longer established
// (the peer's end or reset has arrived).
bool WaitNotEstablished(int fd, int timeoutMs);
// The calling thread's system id.
int CallerThreadId();
// Waits up to timeoutMs until that thread of this process waits inside connect.
bool WaitInConnect(int threadId, int timeoutMs);
// The same for a wait inside poll.
bool WaitInPoll(int threadId, int timeoutMs);
// The same for a wait inside a socket receive.
bool WaitInReceive(int threadId, int timeoutMs);
// The same for a sleep on a futex word.
bool WaitInFutex(int threadId, int timeoutMs);
// That thread's time slice in nanoseconds, as the scheduler reports it
// (/proc); -1 where it does not.
long long ThreadTimeSlice(int threadId);
// Sends the thread a signal whose handler returns at once and does not ask
// for interrupted calls to restart, so a blocking call there fails with EINTR.
void Interrupt(unsigned long pthread);
// Keeps the thread in a signal handler, running nothing else, until LetGo:
// the system's late run of a thread, made an event. True once the thread is
// in the handler (false after timeoutMs).
bool HoldInSignal(unsigned long pthread, int timeoutMs);
void LetGo();
}  // namespace testposix
