// The decoder-thread skeleton: creation, the quit request, the 16 ms pass
// loop and the suspend acknowledgement by passes.
#include "audio/decoder_worker.h"

#include "core/base/console.h"
#include "core/os/timing.h"

namespace {

// Length of one pass period in microseconds. Run sleeps whatever is left of it after a pass,
// rounded down to whole milliseconds.
constexpr int kPassMicroseconds = 16000;

} // namespace

bool DecoderWorker::Create(Job& job) {
    m_job = &job;
    // Cleared before the thread starts, so a request left over from an earlier Quit cannot end the
    // new thread's first pass.
    m_quit = false;
    if (!m_thread.Start(ThreadFunc, this)) {
        dbg_csol->Output("Error %d creating ogg thread\n", m_thread.CreationResult());
        return false;
    }
    m_created = true;
    return true;
}

bool DecoderWorker::Quit() {
    if (!m_created) return false;
    {
        MutexLock lock(m_mutex);
        m_quit = true;
    }
    // Joining works only because the job's pass reads QuitPosted under the same mutex and answers
    // false.
    m_thread.WaitForExit();
    m_created = false;
    return true;
}

void* DecoderWorker::ThreadFunc(CThread* thread) {
    static_cast<DecoderWorker*>(thread->GetUserData())->Run();
    return nullptr;
}

void DecoderWorker::Run() {
    for (;;) {
        const int64_t start = Timing_Time();
        const bool suspended = m_passes.Begin();
        const bool goOn = m_job->Pass(suspended);
        // Counted as ended only after the pass returns, so WaitSuspended cannot return while a
        // pass still touches channels.
        m_passes.End();
        if (!goOn) break;
        const int64_t spent = Timing_Time() - start;
        // For example, a 5000 µs pass sleeps (16000 - 5000) / 1000 = 11 ms, and a 10500 µs pass
        // sleeps 5 ms. A pass of 16 ms or more does not sleep.
        if (spent < kPassMicroseconds) CThread::Sleep(static_cast<int>((kPassMicroseconds - spent) / 1000));
    }
    m_job->Finish();
}
