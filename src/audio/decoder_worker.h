// The thread skeleton both kinds of decoder thread share: a voice decoder
// thread (ogg_audio.cpp) and a sync group's thread (sync_groups.cpp). The
// worker owns the thread, its command mutex and log, the quit request and the
// pass counter; the owner supplies one pass and a last step.
//
// What must stay true: a pass runs at most every 16 ms (the thread sleeps the
// rest of the period); each pass counts itself started before it reads the
// suspend request and ended after it has touched the channels (OggPasses), so
// WaitSuspended returns only once no pass can touch a channel or the mixer.
// The quit request is set and read under the command mutex; the owner's pass
// reads it (QuitPosted) and answers false to leave.
#pragma once

#include <cstdint>

#include "audio/ogg_decode.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"

class DecoderWorker {
public:
    // What the thread runs. Pass: one pass, told whether a suspend was asked
    // for (the pass then leaves the channels and the mixer alone); false ends
    // the thread. Finish: once on the thread, after the last pass.
    class Job {
    public:
        virtual bool Pass(bool suspended) = 0;
        virtual void Finish() = 0;

    protected:
        ~Job() = default;
    };

    DecoderWorker() { m_thread.SetMutex(&m_termMutex); }
    // The owner quits first (its job must outlive the thread); this only
    // makes sure no thread outlives the worker.
    ~DecoderWorker() { Quit(); }
    DecoderWorker(const DecoderWorker&) = delete;
    DecoderWorker& operator=(const DecoderWorker&) = delete;

    // Starts the thread running `job`; false, logged, when it cannot.
    bool Create(Job& job);
    // Posts the quit request and joins the thread; false when no thread ran.
    bool Quit();
    // Main thread, with g_bOggSuspendRequest set: waits for the passes that
    // may have begun before the request was seen.
    void WaitSuspended() const { m_passes.WaitSuspended(); }

    bool Created() const { return m_created; }
    // Under CommandMutex: whether the thread is to leave.
    bool QuitPosted() const { return m_quit; }
    Mutex& CommandMutex() { return m_mutex; }
    OggLog& Log() { return m_log; }
    int64_t Passes() const { return m_passes.Done(); }

private:
    static void* ThreadFunc(CThread* thread);
    void Run();

    Job* m_job = nullptr;
    bool m_created = false;
    // Under m_mutex.
    bool m_quit = false;
    Mutex m_mutex{"OggMutex"};
    OggLog m_log{m_mutex};
    Mutex m_termMutex{"TermMutex"};
    CThread m_thread;
    OggPasses m_passes;
};
