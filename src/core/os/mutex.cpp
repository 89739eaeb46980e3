// Recursive mutex over pthreads.
#include "core/os/mutex.h"

Mutex::Mutex(const char* name) {
    Init(name);
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&m_mutex);
}

void Mutex::Init(const char* /*name*/) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive: the owning thread may lock again, and the mutex is released only after as many
    // Unlock calls as successful Lock calls.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

bool Mutex::Lock() {
    return pthread_mutex_lock(&m_mutex) == 0;
}

// False when another thread holds it; the thread already holding it succeeds again.
bool Mutex::TryLock() {
    return pthread_mutex_trylock(&m_mutex) == 0;
}

void Mutex::Unlock() {
    pthread_mutex_unlock(&m_mutex);
}
