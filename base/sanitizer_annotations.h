#ifndef BASE_SANITIZER_ANNOTATIONS_H_
#define BASE_SANITIZER_ANNOTATIONS_H_

// Hand-offs that ThreadSanitizer cannot see for itself. An object passed to
// another thread through a library not built for it (Qt's posted-event
// queue, for one) arrives with no visible ordering, so every read of it on
// the other side would be reported. The sender calls HappensBefore(object)
// just before the hand-off and the receiver HappensAfter(object) before its
// first use: what the sender did to it is then ordered before what the
// receiver does. Outside ThreadSanitizer builds both are empty.
//
// Use it only where the library does order the hand-off (it takes a lock
// of its own), never to quiet a report of two threads of ours.

#if defined(__SANITIZE_THREAD__)
#define BASE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BASE_THREAD_SANITIZER 1
#endif
#endif

#if defined(BASE_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace base {

inline void HappensBefore(const void* object) {
#if defined(BASE_THREAD_SANITIZER)
  __tsan_release(const_cast<void*>(object));
#else
  (void)object;
#endif
}

inline void HappensAfter(const void* object) {
#if defined(BASE_THREAD_SANITIZER)
  __tsan_acquire(const_cast<void*>(object));
#else
  (void)object;
#endif
}

}  // namespace base

#endif  // BASE_SANITIZER_ANNOTATIONS_H_
